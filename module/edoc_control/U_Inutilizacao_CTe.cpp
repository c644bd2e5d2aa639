/*
 * A form that has a range of CT-e numbers voided by the e-document service and records it with the
 * protocol received. FormShow puts an empty row into a cached query and the edits write into that
 * row; the issuer's code is translated into ID_ENTIDADE_EMIT on the same row, which also selects
 * the list of earlier ranges. The save button checks the row and sends the request, and the row is
 * written to the database only after the service has accepted it.
 */
#include "module/edoc_control/U_Inutilizacao_CTe.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_Inutilizacao_p.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// The destructor clears this pointer, but only while it still points to the form being destroyed,
// so that closing one instance does not lose another.
TF_Inutilizacao_CTe* F_Inutilizacao_CTe = nullptr;

using abas::Cria;

namespace {

// A carrier that issues CT-e.
const QString kEmissor = QStringLiteral("ETD.ID_ENTIDADE = TR.ID_ENTIDADE AND TR.GERAR_CONHECIMENTO_TRANSPORTE = 1");

// Gives Null both when no row comes and when an aggregate such as MIN finds nothing and returns a
// null, so one VarIsNull test serves the callers.
Variant ValorInutilizacaoCTe(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.Open();
  return q.IsEmpty() ? Null() : q.Fields().Fields(0)->Value();
}

}  // namespace

// Owns the datasets; the form's Q_ and DS_ members are plain pointers into this struct and are
// valid only while dados_ exists.
struct TF_Inutilizacao_CTe::Dados {
  TQuery Q_inutilizacaoCTe, Q_Inutilizacoes, Q_Empresas;
  TUpdateSQL UPD_inutilizacaoCTe;
  TDataSource DS_inutilizacaoCTe, DS_Inutilizacoes, DS_Empresas;
};

TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(TComponent* AOwner) : TF_DetailGrid5(AOwner), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_Inutilizacao_CTe"));
  SetCaption(QStringLiteral("Inutilização CTe"));
  SetBounds(0, 0, 760, 500);
  SetPosition(poScreenCenter);
  Dados& d = *dados_;
  Q_inutilizacaoCTe = &d.Q_inutilizacaoCTe;
  Q_Inutilizacoes = &d.Q_Inutilizacoes;
  Q_Empresas = &d.Q_Empresas;
  DS_inutilizacaoCTe = &d.DS_inutilizacaoCTe;
  DS_Inutilizacoes = &d.DS_Inutilizacoes;
  DS_Empresas = &d.DS_Empresas;
  for (TQuery* q : {Q_inutilizacaoCTe, Q_Inutilizacoes, Q_Empresas}) q->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_inutilizacaoCTe->SetName(QStringLiteral("Q_inutilizacaoCTe"));
  // Both joins are outer ones, so a range still comes when it has no company. Such rows exist:
  // enviarInutilizacao clears CODIGO_EMPRESA when the company has no carrier of its own.
  Q_inutilizacaoCTe->SQL().SetText(QStringLiteral(
      "SELECT I.ID_CTE_INUTILIZACAO, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, I.DATA_CRIACAO, I.USUARIO_CRIACAO,\n"
      "       I.MOTIVO, I.CODIGO_EMPRESA, I.NUMERO_PROTOCOLO, I.ID_ENTIDADE_EMIT, E.RAZAO_SOCIAL, ETD.NOME,\n"
      "       TAVRO.SO_NUMERO(ETD.CPF_CNPJ) CNPJ_EMITENTE\n"
      "  FROM TAVRO_FIS.CTE_INUTILIZACAO I, TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE ETD\n"
      " WHERE E.CODIGO_EMPRESA (+) = I.CODIGO_EMPRESA\n"
      "   AND ETD.ID_ENTIDADE (+) = I.ID_ENTIDADE_EMIT\n"
      "   AND I.ID_CTE_INUTILIZACAO = :ID_CTE_INUTILIZACAO"));
  // With cached updates a Post stays in memory until ApplyUpdates runs the statement below. The
  // query joins three tables, so the table to write is named there. Only an insert statement is
  // set, and the server supplies the creation date and user.
  Q_inutilizacaoCTe->SetCachedUpdates(true);
  d.UPD_inutilizacaoCTe.InsertSQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO_FIS.CTE_INUTILIZACAO\n"
      "  (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO,\n"
      "   CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT)\n"
      "VALUES (:ID_CTE_INUTILIZACAO, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO,\n"
      "        :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :ID_ENTIDADE_EMIT)"));
  Q_inutilizacaoCTe->SetUpdateObject(&d.UPD_inutilizacaoCTe);
  // Each Insert draws a sequence number at once, also for a row that is later abandoned, so gaps
  // between the ids are normal.
  Q_inutilizacaoCTe->AfterInsert = [](TDataSet* q) {
    q->FieldByName(QStringLiteral("ID_CTE_INUTILIZACAO"))->SetAsFloat(ProximaSequencia(QStringLiteral("tavro_fis.sq_cte_inutilizacao")));
  };
  // The list follows the issuer and not the company, and shows only ranges that have a protocol.
  Q_Inutilizacoes->SQL().SetText(QStringLiteral(
      "SELECT I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, I.DATA_CRIACAO,\n"
      "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.ID_CTE_INUTILIZACAO\n"
      "  FROM TAVRO_FIS.CTE_INUTILIZACAO I\n"
      " WHERE I.ID_ENTIDADE_EMIT = :ID_ENTIDADE_EMIT\n"
      "   AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
      " ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC"));
  // Only the companies in EMPRESAS_PERMITIDAS are offered. The code is padded to two digits so
  // that sorting by the description also sorts by number: company 3 shows as "(03) " and its name,
  // ahead of "(10) ".
  Q_Empresas->SQL().SetText(QStringLiteral(
      "SELECT E.CODIGO_EMPRESA, '(' || LPAD(E.CODIGO_EMPRESA, 2, '0') || ') ' || E.RAZAO_SOCIAL DESCRICAO\n"
      "  FROM TAVRO_FIS.EMPRESA E, TAVRO.EMPRESAS_PERMITIDAS P\n"
      " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
      " ORDER BY 2"));
  DS_inutilizacaoCTe->SetDataSet(Q_inutilizacaoCTe);
  DS_Inutilizacoes->SetDataSet(Q_Inutilizacoes);
  DS_Empresas->SetDataSet(Q_Empresas);

  // The form puts the new row in by itself, on showing and after each accepted range, so the
  // inherited New button and menu item are hidden and the save button becomes the voiding action.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  B_Grava->SetCaption(QStringLiteral("&Inutilizar"));
  B_Grava->SetHint(QStringLiteral("Inutiliza faixa de numeração"));
  ToolBar1->Arrange();

  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 760, 138);
  painel->SetAlign(alTop);
  abas::Rotulo(this, painel, QStringLiteral("Empresa"), 8, 6, 300);
  DBLookupComboBox1 = Cria<TDBLookupComboBox>(this, painel, "DBLookupComboBox1", 8, 21, 360, 22);
  DBLookupComboBox1->SetListSource(DS_Empresas);
  DBLookupComboBox1->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
  DBLookupComboBox1->SetListField(QStringLiteral("DESCRICAO"));
  DBLookupComboBox1->OnCloseUp = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
  abas::Rotulo(this, painel, QStringLiteral("Emitente"), 380, 6, 100);
  edtEmitente = Cria<TEdit>(this, painel, "edtEmitente", 380, 21, 80, 21);
  sbEmitente = abas::BotaoPesquisa(this, painel, "sbEmitente", edtEmitente, false);
  lblNomeEmitente = abas::Rotulo(this, painel, QString(), 490, 25, 260);
  edtEmitente->OnExit = [this](TObject* s) { edtEmitenteExit(s); };
  sbEmitente->OnClick = [this](TObject* s) { sbEmitenteClick(s); };
  edtSerie = inutilizacao_p::Edita(this, painel, "edtSerie", QStringLiteral("Série"), 8, 48, 60);
  edtFaixaInicial = inutilizacao_p::Edita(this, painel, "edtFaixaInicial", QStringLiteral("Faixa Inicial"), 80, 48, 100);
  edtFaixaFinal = inutilizacao_p::Edita(this, painel, "edtFaixaFinal", QStringLiteral("Faixa Final"), 192, 48, 100);
  edtMotivo = inutilizacao_p::Edita(this, painel, "edtMotivo", QStringLiteral("Motivo"), 8, 90, 740);
  // The issuer edit is left out of this binding: it shows CODIGO_ENTIDADE while the row stores
  // ID_ENTIDADE_EMIT, and edtEmitenteExit translates between the two.
  abas::Liga(DS_inutilizacaoCTe,
             {{edtSerie, "SERIE"}, {edtFaixaInicial, "NUMERO_INICIAL"}, {edtFaixaFinal, "NUMERO_FINAL"}, {edtMotivo, "MOTIVO"}});

  GridInutilizacoes = Cria<TDBGrid>(this, this, "GridInutilizacoes", 0, 175, 760, 320);
  GridInutilizacoes->SetAlign(alClient);
  GridInutilizacoes->SetDataSource(DS_Inutilizacoes);
  GridInutilizacoes->SetReadOnly(true);
  inutilizacao_p::Colunas(GridInutilizacoes, {{"SERIE", "Série", 45},
                              {"NUMERO_INICIAL", "Faixa Inicial", 85},
                              {"NUMERO_FINAL", "Faixa Final", 85},
                              {"MOTIVO", "Motivo", 260},
                              {"DATA_CRIACAO", "Data", 120},
                              {"NUMERO_PROTOCOLO", "Protocolo", 120},
                              {"USUARIO_CRIACAO", "Usuário", 80}});
  FirstTabField = edtSerie;
  DoCreate();
}

TF_Inutilizacao_CTe::~TF_Inutilizacao_CTe() {
  if (F_Inutilizacao_CTe == this) F_Inutilizacao_CTe = nullptr;
}

// Only keeps the value, which FormShow reads, so it must be set before the form is shown. Despite
// being a number it is the entity's code and not its id: FormShow puts it into the issuer edit,
// where it is looked up as CODIGO_ENTIDADE.
void TF_Inutilizacao_CTe::fncSetEmitente(double pEmitente) { emitenteDado_ = pEmitente; }

// Gives 0 when no company is chosen.
int TF_Inutilizacao_CTe::empresa() const {
  const Variant k = DBLookupComboBox1->KeyValue();
  return VarIsNull(k) ? 0 : k.AsInteger();
}

// Acts only in browse state. A row being inserted must stay an insert, since that is the only kind
// of change the update object has a statement for.
void TF_Inutilizacao_CTe::emEdicao() {
  if (Q_inutilizacaoCTe->State() == dsBrowse) Q_inutilizacaoCTe->Edit();
}

// Takes the issuer from the current row, so the row has to be set first. A null issuer gives an
// empty list, because an SQL comparison with null matches nothing.
void TF_Inutilizacao_CTe::atualizarLista() {
  Q_Inutilizacoes->Close();
  Q_Inutilizacoes->ParamByName(QStringLiteral("ID_ENTIDADE_EMIT"))
      .SetValue(Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->Value());
  Q_Inutilizacoes->Open();
}

void TF_Inutilizacao_CTe::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  // Drops a row left unsent by an earlier showing before the query is reopened.
  if (Q_inutilizacaoCTe->Active()) Q_inutilizacaoCTe->CancelUpdates();
  Q_inutilizacaoCTe->Close();
  // No id equals null, so the query opens empty, just to have its fields ready for the Insert
  // below.
  Q_inutilizacaoCTe->ParamByName(QStringLiteral("ID_CTE_INUTILIZACAO")).SetValue(Null());
  Q_inutilizacaoCTe->Open();
  Q_Empresas->Close();
  Q_Empresas->Open();
  // The company has to be set before the issuer is looked for, because setarEmitenteDefault
  // searches by the company chosen here.
  DBLookupComboBox1->SetKeyValue(EmpresaAtual());
  Q_inutilizacaoCTe->Insert();
  atualizarLista();
  // An issuer given by the caller goes through the same code lookup as a typed one, and the focus
  // moves on to the series. Otherwise the company's own carrier is proposed.
  if (emitenteDado_ > 0) {
    edtEmitente->SetText(QString::number(qint64(emitenteDado_)));
    edtEmitenteExit(edtEmitente);
    if (edtSerie->CanFocus()) edtSerie->SetFocus();
  } else {
    setarEmitenteDefault();
  }
}

void TF_Inutilizacao_CTe::setarEmitenteDefault() {
  // The company's own carrier: the one with the company's CNPJ.
  const Variant emitente = ValorInutilizacaoCTe(QStringLiteral("SELECT MIN(ETD.ID_ENTIDADE) FROM TAVRO_VEN.ENTIDADE ETD, TAVRO_VEN.TRANSPORTADORA TR,\n"
                                               "       TAVRO_FIS.EMPRESA E\n"
                                               " WHERE ") + kEmissor +
                                     QStringLiteral("\n   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                                    "   AND TAVRO.SO_NUMERO(ETD.CPF_CNPJ) = TAVRO.SO_NUMERO(E.CGC)"),
                                 {{"CODIGO_EMPRESA", Variant(empresa())}});
  // The row's issuer is left as it is. The 0 is remembered for enviarInutilizacao, which then
  // stores the range without a company code.
  if (VarIsNull(emitente)) {
    emitenteDefault_ = 0;
    return;
  }
  emEdicao();
  Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetValue(emitente);
  emitenteDefault_ = emitente.AsFloat();
  // A code already in the edit is kept, and edtEmitenteExit then sets the row's issuer from that
  // code. Only an empty edit receives the default carrier's code.
  if (edtEmitente->Text().trimmed().isEmpty())
    edtEmitente->SetText(VarToStr(ValorInutilizacaoCTe(QStringLiteral("SELECT CODIGO_ENTIDADE FROM TAVRO_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"),
                                        {{"ID", emitente}})));
  edtEmitenteExit(edtEmitente);
}

// The list is refreshed first because setarEmitenteDefault may return early without doing it, when
// the company has no carrier of its own.
void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp(TObject*) {
  atualizarLista();
  setarEmitenteDefault();
}

// Translates the typed code into the row's issuer id and name. An empty edit changes nothing. For
// a code that is not a CT-e issuing carrier, the name and id become null, which empties the list
// and makes inutiliza refuse the range until a valid issuer is given.
void TF_Inutilizacao_CTe::edtEmitenteExit(TObject*) {
  const QString codigo = edtEmitente->Text().trimmed();
  if (codigo.isEmpty()) return;
  const Variant nome = BuscaValorCampo(QStringLiteral("TAVRO_VEN.ENTIDADE ETD, TAVRO_VEN.TRANSPORTADORA TR"), QStringLiteral("ETD.NOME"),
                                       QStringLiteral("ETD.CODIGO_ENTIDADE"), kEmissor, Variant(codigo));
  lblNomeEmitente->SetCaption(VarIsNull(nome) ? QString() : VarToStr(nome));
  const Variant id = ValorInutilizacaoCTe(QStringLiteral("SELECT MIN(ETD.ID_ENTIDADE) FROM TAVRO_VEN.ENTIDADE ETD, TAVRO_VEN.TRANSPORTADORA TR\n"
                                          " WHERE ") + kEmissor + QStringLiteral("\n   AND ETD.CODIGO_ENTIDADE = :CODIGO"),
                           {{"CODIGO", Variant(codigo)}});
  emEdicao();
  Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetValue(id);
  // NOME comes from the joined entity table and serves the display only; the insert statement does
  // not write it.
  Q_inutilizacaoCTe->FieldByName(QStringLiteral("NOME"))->SetValue(nome);
  atualizarLista();
}

void TF_Inutilizacao_CTe::sbEmitenteClick(TObject*) {
  if (edtEmitente->CanFocus()) edtEmitente->SetFocus();
  // The value chosen is used as ID_ENTIDADE, the third column of this query, and not as the code
  // shown to the user.
  const Variant escolha = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT ETD.CODIGO_ENTIDADE \"Emitente\", ETD.NOME \"Razão Social\", ETD.ID_ENTIDADE\n"
                     "  FROM TAVRO_VEN.ENTIDADE ETD, TAVRO_VEN.TRANSPORTADORA TR\n WHERE ") +
          kEmissor + QStringLiteral("\n ORDER BY ETD.NOME"),
      3, 2, 3, pgWordSearch);
  if (!VarIsNull(escolha)) {
    emEdicao();
    Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetValue(escolha);
    // The edit must receive the code, because the edtEmitenteExit call below looks the issuer up
    // again by what the edit holds. When the search is cancelled, that call just repeats the
    // lookup for the code already there.
    edtEmitente->SetText(VarToStr(ValorInutilizacaoCTe(QStringLiteral("SELECT CODIGO_ENTIDADE FROM TAVRO_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"),
                                        {{"ID", escolha}})));
  }
  edtEmitenteExit(edtEmitente);
}

void TF_Inutilizacao_CTe::B_GravaClick(TObject*) {
  ExecutaOnExit();
  if (MessageDlg(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"), mtConfirmation, mbYesNo) != mrYes) return;
  inutiliza();
}

// Runs the checks on the row before any request is made, with the issuer test placed between the
// two shared validations.
void TF_Inutilizacao_CTe::inutiliza() {
  TQuery& q = *Q_inutilizacaoCTe;
  if (q.State() == dsBrowse && q.IsEmpty()) q.Insert();
  inutilizacao::ValidarCampos(q);
  if (q.FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->IsNull()) inutilizacao_p::Recusa(QStringLiteral("O Emitente deve ser preenchido!"));
  inutilizacao::ValidarFaixaMotivo(q);
  emEdicao();
  // The company combo is not bound to the row, so its choice is copied here, just before sending.
  q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresa());
  try {
    // The method shows its own failures in a box and returns normally, so coming back from it does
    // not mean that the range was accepted.
    enviarInutilizacao(inutilizacao_p::Campo(q, "NUMERO_INICIAL"), inutilizacao_p::Campo(q, "NUMERO_FINAL"), empresa(), inutilizacao_p::Campo(q, "SERIE"), inutilizacao_p::Campo(q, "MOTIVO"));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Problemas ao Inutilizar numeração!\r") + inutilizacao_p::Mensagem(e));
  }
}

// Builds the request from the company's parameters and the issuer's CNPJ, sends it, and stores the
// row with the returned protocol. Any std::exception on the way ends in the message box at the
// bottom. After a refusal by the service the row is still unposted, with the typed values in place
// for another attempt.
void TF_Inutilizacao_CTe::enviarInutilizacao(const QString& ini, const QString& fin, int codigoEmpresa, const QString& serie,
                                             const QString& motivo) {
  try {
    TQuery p;
    p.SetDatabaseName(QStringLiteral("Data_Base"));
    // The two tables have no join condition because each is narrowed by its own key. An issuer id
    // without an entity therefore also gives no row and ends in the missing-parameters message.
    // The year is the server's, in two digits: 2024 goes out as 24.
    p.SQL().SetText(QStringLiteral(
        "SELECT TO_NUMBER(TO_CHAR(SYSDATE, 'YY')) ANO, P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,\n"
        "       P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.MENSAGEIRO, TAVRO.SO_NUMERO(ETD.CPF_CNPJ) CNPJ\n"
        "  FROM TAVRO_NFE.PARAMETROS P, TAVRO_VEN.ENTIDADE ETD\n"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   AND ETD.ID_ENTIDADE = :ID_ENTIDADE"));
    p.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigoEmpresa);
    p.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->Value());
    p.Open();
    if (p.IsEmpty())
      inutilizacao_p::Recusa(QStringLiteral("Parâmetros não cadastrados para empresa ") + QString::number(codigoEmpresa) +
             QStringLiteral("! Por Favor verifique!"));
    // Only companies whose MENSAGEIRO is "M" go on to the request; the others are turned away with
    // the notice.
    if (inutilizacao_p::Campo(p, "MENSAGEIRO") != QLatin1String("M"))
      inutilizacao_p::Recusa(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o "
                            "serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"));
    const QString cnpj = inutilizacao_p::Campo(p, "CNPJ");
    edoc::TClienteEdoc cliente;
    cliente.Configurar(p, Variant(cnpj));
    // Each pair is sent twice: as a form field of its own and as a line of the "arquivo" text. A
    // series 1 starting at 10 gives the fields Serie=1 and CTIni=10, and the lines "Serie=1" and
    // "CTIni=10", each ended by CR LF.
    const std::pair<const char*, QString> pares[] = {{"Ano", inutilizacao_p::Campo(p, "ANO")}, {"cnpj", cnpj}, {"Serie", serie},
                                                     {"CTIni", ini},           {"CTFin", fin}, {"Justificativa", motivo}};
    TStringList campos;
    QString arquivo;
    for (const auto& [nome, valor] : pares) {
      campos.Add(QString::fromLatin1(nome) + u'=' + edoc::CodificaURL(valor));
      // The value goes in unencoded here, because the whole text is encoded once after the loop;
      // encoding it here as well would do it twice.
      arquivo += QString::fromLatin1(nome) + u'=' + valor + QStringLiteral("\r\n");
    }
    campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(arquivo));
    const QString retorno = cliente.Post(edoc::kPrefixo + QStringLiteral("cte/inutiliza"), campos);
    // The refusal is tested before the reply is read for a protocol, so a refused range never gets
    // as far as the row.
    if (inutilizacao::Recusada(retorno)) throw Exception(inutilizacao::TextoRecusa(retorno));
    const auto r = inutilizacao::LerResposta(retorno, true);
    // The protocol is also what makes the range appear in the list, which leaves out rows without
    // one.
    Q_inutilizacaoCTe->FieldByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(r.protocolo);
    // A company that is no carrier of its own keeps no code on another carrier's range.
    if (emitenteDefault_ <= 0) Q_inutilizacaoCTe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Clear();
    // The order matters: Post puts the row into the cache, ApplyUpdates runs the insert, and
    // CommitUpdates empties the cache so that the same row is not inserted again with the next
    // range.
    Q_inutilizacaoCTe->Post();
    Q_inutilizacaoCTe->ApplyUpdates();
    Q_inutilizacaoCTe->CommitUpdates();
    MessageDlg(r.retorno, mtInformation, mbOK);
    // A new range of the same issuer and company, typed from scratch.
    const Variant emitente = Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->Value();
    // The issuer was read before this Insert because the new row starts with none. It is put back
    // before atualizarLista, which would otherwise show an empty list.
    Q_inutilizacaoCTe->Insert();
    Q_inutilizacaoCTe->FieldByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetValue(emitente);
    atualizarLista();
  } catch (const std::exception& e) {
    // A refusal of the request's own checks comes after its message box.
    MessageDlg(inutilizacao_p::kFalha + inutilizacao_p::Mensagem(e), mtError, mbOK);
  }
}
