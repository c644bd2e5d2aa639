/*
 * Voids number ranges of NF-e or NFS-e for one company and lists the ranges already voided.
 * reabrir loads that list and an empty row set for editing; after the user confirms, inutiliza
 * checks the fields and enviarInutilizacao sends the range either to the registered component
 * function or to the edoc server. On both routes the range is stored only after an answer carrying
 * 102, together with its protocol, and reabrir then starts afresh. The document type and company
 * are kept in the form and should be set before it shows, since FormShow already loads the list
 * with them.
 */
#include "module/edoc_control/U_Inutilizacao_eDoc.h"

#include <utility>

#include "module/edoc_control/U_Inutilizacao_p.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_Controles.h"
#include "module/framework/U_RetornoEdoc.h"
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
#include "module/framework/U_Ganchos.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using abas::Cria;

namespace {

// A static inside the function is built on first use, so another unit can register its function
// during its own static initialization, whatever order the units are initialized in.
TInutilizacaoComponentes& Componentes() {
  static TInutilizacaoComponentes f;
  return f;
}

// The components manager's unit installs it when the module loads.
const bool kComponentesRequeridos =
    ganchos::Requerer(QStringLiteral("TInutilizacaoComponentes"), [] { return bool(Componentes()); });

// The list of voided ranges: the company's NF-e ranges with the company's route, or the
// ranges of its NFS-e series, always through the server.
const QString kListaNFe = QStringLiteral(
    "SELECT I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, I.DATA_CRIACAO,\n"
    "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, DECODE(I.INDICADOR_OPERACAO, 0, '0 - Entrada', '1 - Saída') OPERACAO,\n"
    "       P.MENSAGEIRO, I.ID_INUTILIZACAO_NFE\n"
    "  FROM TAVRO_MAT.INUTILIZACAO_NFE I, TAVRO_NFE.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = I.CODIGO_EMPRESA\n"
    "   AND I.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");
// Both kinds of range share one table, so the NFS-e ones are picked by the series set in the sales
// parameters. The join is an inner one: a company with no row there, or with no series set, gets
// an empty list. MENSAGEIRO is the constant M, matching the route enviarInutilizacao takes for
// NFS-e.
const QString kListaNFSe = QStringLiteral(
    "SELECT I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, I.DATA_CRIACAO,\n"
    "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, DECODE(I.INDICADOR_OPERACAO, 0, '0 - Entrada', '1 - Saída') OPERACAO,\n"
    "       'M' MENSAGEIRO, I.ID_INUTILIZACAO_NFE\n"
    "  FROM TAVRO_MAT.INUTILIZACAO_NFE I, TAVRO_VEN.PARAMETROS V\n"
    " WHERE V.CODIGO_EMPRESA = I.CODIGO_EMPRESA\n"
    "   AND I.SERIE = V.SERIE_NFSE\n"
    "   AND I.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");

// The year and the server settings of the company, with its CNPJ digits.
const QString kParametrosInutilizacaoeDoc = QStringLiteral(
    "SELECT TO_NUMBER(TO_CHAR(SYSDATE, 'YY')) ANO, P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,\n"
    "       P.EDOC_SENHA, P.EDOC_DELIMITADOR, TAVRO.SO_NUMERO(E.CGC) CNPJ\n"
    "  FROM TAVRO_NFE.PARAMETROS P, TAVRO_FIS.EMPRESA E\n"
    " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
    "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

}  // namespace

// Hands back the function registered before, so a caller can restore it later. Registering an
// empty one makes a send by any route other than M end in ganchos::Falta.
TInutilizacaoComponentes RegistrarInutilizacaoComponentes(TInutilizacaoComponentes Inutiliza) {
  return std::exchange(Componentes(), std::move(Inutiliza));
}

namespace inutilizacao {

// Accepts an answer only on positive proof: it must hold 102 between bars, so an empty answer
// counts as refused, and so does one where 102 is merely part of a longer number such as |1021|.
// EXCEPTION or REJEICAO refuses it even if |102| is there too. EXCEPTION is looked for in capitals
// only, in the text as received.
bool Recusada(const QString& retorno) {
  const QString maiusculo = inutilizacao_p::MaiusculasAscii(retorno);
  return retorno.contains(QLatin1String("EXCEPTION")) || maiusculo.contains(QLatin1String("REJEICAO")) ||
         !maiusculo.contains(QLatin1String("|102|"));
}

// Drops the first two comma-separated fields and keeps later commas: "a,b,Serie invalida,
// verifique" gives "Serie invalida, verifique".
QString TextoRecusa(const QString& retorno) {
  const qsizetype primeira = retorno.indexOf(u',');
  const qsizetype segunda = primeira < 0 ? -1 : retorno.indexOf(u',', primeira + 1);
  // An answer without two fields before its text is shown whole rather than as nothing.
  return segunda < 0 ? retorno : retorno.mid(segunda + 1);
}

// Splits an accepted answer into protocol and message. Bars and semicolons become blanks first, so
// "123|102|x,Faixa inutilizada" turns into "123 102 x,Faixa inutilizada"; the protocol is "123"
// and, with cte false, the message is "Faixa inutilizada". With cte true the message would be
// "x,Faixa inutilizada". The first word is taken as the protocol whatever it holds, so call
// Recusada beforehand.
TRespostaInutilizacao LerResposta(const QString& retorno, bool cte) {
  QString texto = retorno.trimmed();
  texto.replace(u'|', u' ').replace(u';', u' ');
  TRespostaInutilizacao r;
  qsizetype branco = texto.indexOf(u' ');
  r.protocolo = branco < 0 ? texto : texto.left(branco);
  texto = branco < 0 ? QString() : texto.mid(branco + 1);
  // CT-e answers lose one more word, the others everything up to the first comma. Where that
  // separator is missing the message comes out empty, but the protocol is kept.
  if (cte) {
    branco = texto.indexOf(u' ');
    texto = branco < 0 ? QString() : texto.mid(branco + 1);
  } else {
    const qsizetype virgula = texto.indexOf(u',');
    texto = virgula < 0 ? QString() : texto.mid(virgula + 1);
  }
  r.retorno = texto.trimmed();
  return r;
}

// Reports the first empty field in this order. Nothing is returned, so callers rely on Recusa to
// throw and stop the send. The reason is left to ValidarFaixaMotivo, whose length test also
// catches an empty one.
void ValidarCampos(TQuery& q) {
  if (inutilizacao_p::Campo(q, "NUMERO_INICIAL").isEmpty()) inutilizacao_p::Recusa(QStringLiteral("O Campo faixa inicial deve ser preenchido!"));
  if (inutilizacao_p::Campo(q, "NUMERO_FINAL").isEmpty()) inutilizacao_p::Recusa(QStringLiteral("O Campo faixa final deve ser preenchido!"));
  if (inutilizacao_p::Campo(q, "SERIE").isEmpty()) inutilizacao_p::Recusa(QStringLiteral("O Campo Série deve ser preenchido!"));
}

// The checks after the series (and, in the CT-e dialog, the issuer).
void ValidarFaixaMotivo(TQuery& q) {
  // Compared as numbers, since as text "9" would sort after "10". Equal ends pass, so 10 to 10
  // voids a single number.
  if (q.FieldByName(QStringLiteral("NUMERO_FINAL"))->AsFloat() < q.FieldByName(QStringLiteral("NUMERO_INICIAL"))->AsFloat())
    inutilizacao_p::Recusa(QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"), mtWarning);
  // Fifteen characters is the shortest reason that passes; fourteen is refused.
  if (inutilizacao_p::Campo(q, "MOTIVO").size() < 15)
    inutilizacao_p::Recusa(QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"));
}

}  // namespace inutilizacao

// Holds the datasets by value; the form's public pointers point into it and are valid only while
// dados_ lives. Members are destroyed in reverse order, so the data sources go before the queries
// they are attached to. Keep the queries declared first.
struct TF_Inutilizacao_eDoc::Dados {
  TQuery Q_inutilizacaoEdoc, Q_Inutilizacoes;
  TUpdateSQL UPD_inutilizacaoEdoc;
  TDataSource DS_inutilizacaoEdoc, DS_Inutilizacoes;
};

TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(TComponent* AOwner) : TF_DetailGrid5(AOwner), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_Inutilizacao_eDoc"));
  SetCaption(QStringLiteral("Inutilização"));
  SetBounds(0, 0, 760, 460);
  SetPosition(poScreenCenter);
  Dados& d = *dados_;
  Q_inutilizacaoEdoc = &d.Q_inutilizacaoEdoc;
  Q_Inutilizacoes = &d.Q_Inutilizacoes;
  DS_inutilizacaoEdoc = &d.DS_inutilizacaoEdoc;
  DS_Inutilizacoes = &d.DS_Inutilizacoes;
  Q_inutilizacaoEdoc->SetName(QStringLiteral("Q_inutilizacaoEdoc"));
  Q_Inutilizacoes->SetName(QStringLiteral("Q_Inutilizacoes"));
  for (TQuery* q : {Q_inutilizacaoEdoc, Q_Inutilizacoes}) q->SetDatabaseName(QStringLiteral("Data_Base"));
  // Selects by id so that a null id opens it with no rows but with its columns, ready for an
  // insert.
  Q_inutilizacaoEdoc->SQL().SetText(QStringLiteral(
      "SELECT NUMERO_INICIAL, NUMERO_FINAL, SUBSTR(MOTIVO, 1, 60) MOTIVO, SERIE, DATA_CRIACAO, NUMERO_PROTOCOLO,\n"
      "       USUARIO_CRIACAO, ID_INUTILIZACAO_NFE, CODIGO_EMPRESA, INDICADOR_OPERACAO\n"
      "  FROM TAVRO_MAT.INUTILIZACAO_NFE\n"
      " WHERE ID_INUTILIZACAO_NFE = :ID_INUTILIZACAO_NFE"));
  // With cached updates a Post stays in memory, which lets the range be filled in and sent before
  // anything reaches the table; armazenarFaixa does the writing.
  Q_inutilizacaoEdoc->SetCachedUpdates(true);
  // The date and user come from the database through SYSDATE and USER, so whatever the row holds
  // in those two fields is not written.
  d.UPD_inutilizacaoEdoc.InsertSQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO_MAT.INUTILIZACAO_NFE\n"
      "  (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO,\n"
      "   CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO)\n"
      "VALUES (:ID_INUTILIZACAO_NFE, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO,\n"
      "        :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :INDICADOR_OPERACAO)"));
  Q_inutilizacaoEdoc->SetUpdateObject(&d.UPD_inutilizacaoEdoc);
  Q_inutilizacaoEdoc->AfterInsert = [this](TDataSet* q) {
    // The id is drawn from the sequence at insert, not by the database on writing, so
    // enviarInutilizacao already knows it when it has to attach the XML.
    q->FieldByName(QStringLiteral("ID_INUTILIZACAO_NFE"))->SetAsFloat(ProximaSequencia(QStringLiteral("tavro_mat.sq_inutilizacao_nfe")));
    // The combo does not exist yet when this handler is assigned, but it is only read once a row
    // is inserted, so no insert may happen before the controls are built.
    q->FieldByName(QStringLiteral("INDICADOR_OPERACAO"))->SetAsInteger(cmbOperacao->ItemIndex());
  };
  DS_inutilizacaoEdoc->SetDataSet(Q_inutilizacaoEdoc);
  DS_Inutilizacoes->SetDataSet(Q_Inutilizacoes);

  // There is no separate step for a new record: inutiliza inserts the row itself when the set is
  // empty.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  B_Grava->SetCaption(QStringLiteral("&Inutilizar"));
  B_Grava->SetHint(QStringLiteral("Inutiliza faixa de numeração"));
  ToolBar1->Arrange();

  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 760, 96);
  painel->SetAlign(alTop);
  edtSerie = inutilizacao_p::Edita(this, painel, "edtSerie", QStringLiteral("Série"), 8, 6, 60);
  edtFaixaInicial = inutilizacao_p::Edita(this, painel, "edtFaixaInicial", QStringLiteral("Faixa Inicial"), 80, 6, 100);
  edtFaixaFinal = inutilizacao_p::Edita(this, painel, "edtFaixaFinal", QStringLiteral("Faixa Final"), 192, 6, 100);
  abas::Rotulo(this, painel, QStringLiteral("Operação"), 304, 6, 120);
  cmbOperacao = Cria<TComboBox>(this, painel, "cmbOperacao", 304, 24, 130, 22);
  // Item order matters, because the item's index is the code stored in INDICADOR_OPERACAO: 0 for
  // Entrada, 1 for Saída, as the DECODE in both lists reads it.
  cmbOperacao->Items()->Add(QStringLiteral("0 - Entrada"));
  cmbOperacao->Items()->Add(QStringLiteral("1 - Saída"));
  cmbOperacao->SetItemIndex(1);
  // Changed only with the mouse.
  cmbOperacao->OnKeyDown = [](TObject*, Word& Key, TShiftState) { Key = 0; };
  cmbOperacao->OnKeyPress = [](TObject*, char16_t& Key) { Key = 0; };
  edtMotivo = inutilizacao_p::Edita(this, painel, "edtMotivo", QStringLiteral("Motivo"), 8, 48, 740);
  abas::Liga(DS_inutilizacaoEdoc,
             {{edtSerie, "SERIE"}, {edtFaixaInicial, "NUMERO_INICIAL"}, {edtFaixaFinal, "NUMERO_FINAL"}, {edtMotivo, "MOTIVO"}});

  GridInutilizacoes = Cria<TDBGrid>(this, this, "GridInutilizacoes", 0, 133, 760, 320);
  GridInutilizacoes->SetAlign(alClient);
  GridInutilizacoes->SetDataSource(DS_Inutilizacoes);
  GridInutilizacoes->SetReadOnly(true);
  inutilizacao_p::Colunas(GridInutilizacoes, {{"SERIE", "Série", 45},
                              {"NUMERO_INICIAL", "Faixa Inicial", 85},
                              {"NUMERO_FINAL", "Faixa Final", 85},
                              {"MOTIVO", "Motivo", 200},
                              {"DATA_CRIACAO", "Data", 120},
                              {"NUMERO_PROTOCOLO", "Protocolo", 120},
                              {"USUARIO_CRIACAO", "Usuário", 80},
                              {"OPERACAO", "Operação", 90}});
  FirstTabField = edtSerie;
  DoCreate();
}

// Defaulted here rather than in the class because deleting Dados needs its full definition.
TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() = default;

// Only the value 1 selects NFS-e; any other value is handled as NF-e. It decides the list, the
// route and the server address.
void TF_Inutilizacao_eDoc::setarTipoInutilizacao(double pnota_servico_eletronica) { tipo_ = pnota_servico_eletronica; }
void TF_Inutilizacao_eDoc::definirEmpresa(int CodigoEmpresa) { empresa_ = CodigoEmpresa; }
// Zero or a negative code counts as not set and falls back to the current company.
int TF_Inutilizacao_eDoc::empresa() const { return empresa_ > 0 ? empresa_ : EmpresaAtual().AsInteger(); }
void TF_Inutilizacao_eDoc::setarProtocolo(const QString& protocolo) { protocolo_ = protocolo; }
void TF_Inutilizacao_eDoc::setarRetorno(const QString& retorno) { retorno_ = retorno; }

// Runs when the form shows and after each stored range. It throws away whatever is in the edit
// row, so call it only once that row has been written or is no longer wanted.
void TF_Inutilizacao_eDoc::reabrir() {
  Q_Inutilizacoes->Close();
  // The text is set on every call because the document type may have changed since the last one;
  // both statements take the same single parameter.
  Q_Inutilizacoes->SQL().SetText(tipo_ == 1 ? kListaNFSe : kListaNFe);
  Q_Inutilizacoes->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa());
  Q_Inutilizacoes->Open();
  // Pending cached changes are dropped before closing, so an unsent range cannot be carried into
  // the next one.
  if (Q_inutilizacaoEdoc->Active()) Q_inutilizacaoEdoc->CancelUpdates();
  Q_inutilizacaoEdoc->Close();
  // In SQL a comparison with null is never true, so this opens the set empty and inutiliza or the
  // user starts a new row.
  Q_inutilizacaoEdoc->ParamByName(QStringLiteral("ID_INUTILIZACAO_NFE")).SetValue(Null());
  Q_inutilizacaoEdoc->Open();
}

void TF_Inutilizacao_eDoc::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  reabrir();
}

void TF_Inutilizacao_eDoc::B_GravaClick(TObject*) {
  ExecutaOnExit();
  if (MessageDlg(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"), mtConfirmation, mbYesNo) != mrYes) return;
  inutiliza();
}

void TF_Inutilizacao_eDoc::inutiliza() {
  TQuery& q = *Q_inutilizacaoEdoc;
  // The state test keeps a row that is already being typed from being inserted again, which would
  // replace it with a blank one and draw another id.
  if (q.IsEmpty() && q.State() != dsInsert) q.Insert();
  inutilizacao::ValidarCampos(q);
  inutilizacao::ValidarFaixaMotivo(q);
  // A row already posted to the cache is back in browse state, where its fields cannot be written
  // until Edit is called.
  if (q.State() == dsBrowse) q.Edit();
  const int codigo = empresa();
  // The company is set at send time, so the stored row and the request carry the same code.
  q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigo);
  try {
    enviarInutilizacao(inutilizacao_p::Campo(q, "NUMERO_INICIAL"), inutilizacao_p::Campo(q, "NUMERO_FINAL"), codigo, inutilizacao_p::Campo(q, "SERIE"), inutilizacao_p::Campo(q, "MOTIVO"));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Problemas ao Inutilizar numeração!\r") + inutilizacao_p::Mensagem(e));
  }
}

// Post moves the row into the cache, ApplyUpdates runs the INSERT, and CommitUpdates clears the
// cache so the same row is not written twice. NUMERO_PROTOCOLO must be filled in beforehand,
// because both lists leave out rows without a protocol.
void TF_Inutilizacao_eDoc::armazenarFaixa() {
  TQuery& q = *Q_inutilizacaoEdoc;
  if (q.State() == dsEdit || q.State() == dsInsert) q.Post();
  q.ApplyUpdates();
  q.CommitUpdates();
}

// The INSERT has no XML column, so the XML follows in its own UPDATE. The row must already be
// stored, otherwise the UPDATE matches nothing and raises no error.
void TF_Inutilizacao_eDoc::gravarXmlInutilizacao(double id, const QString& xml) {
  try {
    TQuery u;
    u.SetDatabaseName(QStringLiteral("Data_Base"));
    u.SQL().SetText(QStringLiteral("UPDATE TAVRO_MAT.INUTILIZACAO_NFE SET XML = :XML WHERE ID_INUTILIZACAO_NFE = :ID_INUTILIZACAO_NFE"));
    u.ParamByName(QStringLiteral("XML")).SetAsString(xml);
    u.ParamByName(QStringLiteral("ID_INUTILIZACAO_NFE")).SetAsFloat(id);
    u.ExecSQL();
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar o XML da inutilizacao!\r") + inutilizacao_p::Mensagem(e));
  }
}

// Errors other than EAbort end here in a message box, so the caller sees a normal return. If the
// send is refused, reabrir is not reached and the typed row stays in place for another try.
void TF_Inutilizacao_eDoc::enviarInutilizacao(const QString& ini, const QString& fin, int empresa, const QString& serie,
                                              const QString& motivo) {
  try {
    TQuery p;
    p.SetDatabaseName(QStringLiteral("Data_Base"));
    p.SQL().SetText(kParametrosInutilizacaoeDoc);
    p.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
    p.Open();
    const QString ano = inutilizacao_p::Campo(p, "ANO"), cnpj = inutilizacao_p::Campo(p, "CNPJ");
    // NFS-e goes to the server whatever the company's route, as its list says.
    const QString rota = tipo_ == 1 ? QStringLiteral("M") : ObterMensageiro(empresa);
    if (rota != QLatin1String("M")) {
      // Checked before the call, so a missing registration is reported by name instead of an empty
      // function being called.
      if (!Componentes()) ganchos::Falta(QStringLiteral("TInutilizacaoComponentes"));
      const TRetornoManager r = Componentes()(empresa, ano, cnpj, QStringLiteral("55"), serie, ini, fin, motivo);
      MessageDlg(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno, mtInformation, mbOK);
      // The answer has been shown by now whatever its code; any code other than 102 leaves the
      // table untouched.
      if (r.codigoRetorno != QLatin1String("102")) return;
      // Taken while the row is still current, as the XML is attached after it has been stored.
      const double id = Q_inutilizacaoEdoc->FieldByName(QStringLiteral("ID_INUTILIZACAO_NFE"))->AsFloat();
      Q_inutilizacaoEdoc->FieldByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(r.protocolo);
      armazenarFaixa();
      // An answer without XML stores an empty text. This has to come after armazenarFaixa, which
      // creates the row it updates.
      gravarXmlInutilizacao(id, r.XML ? r.XML->Text() : QString());
      reabrir();
      return;
    }
    edoc::TClienteEdoc cliente;
    cliente.Configurar(p, Variant(cnpj));
    TStringList campos;
    const std::pair<const char*, QString> pares[] = {{"Grupo", inutilizacao_p::Campo(p, "EDOC_GRUPO")}, {"CNPJ", cnpj}, {"Ano", ano},
                                                     {"Serie", serie},  {"NFIni", ini},  {"NFFin", fin},
                                                     {"Justificativa", motivo}};
    // Only the value is encoded, since a reason is free text; the names are plain ASCII literals.
    for (const auto& [nome, valor] : pares) campos.Add(QString::fromLatin1(nome) + u'=' + edoc::CodificaURL(valor));
    const QString retorno = cliente.Post(
        edoc::kPrefixo + (tipo_ == 1 ? QStringLiteral("nfse/inutiliza") : QStringLiteral("nfe/inutiliza")), campos);
    // The refusal test has to come first: the next call would take the first word of an error text
    // for a protocol and store the range as voided.
    validaException(retorno);
    validaRetornoInutilizacao(retorno);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(inutilizacao_p::kFalha + inutilizacao_p::Mensagem(e), mtError, mbOK);
  }
}

void TF_Inutilizacao_eDoc::validaException(const QString& retorno) {
  if (inutilizacao::Recusada(retorno)) throw Exception(inutilizacao::TextoRecusa(retorno));
}

// Stores an accepted server answer. The protocol goes into the row before armazenarFaixa so that
// the INSERT carries it, and reabrir comes last because it empties the edit row and brings the new
// range into the list.
void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const QString& retorno) {
  const auto r = inutilizacao::LerResposta(retorno, false);
  setarProtocolo(r.protocolo);
  setarRetorno(r.retorno);
  Q_inutilizacaoEdoc->FieldByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(r.protocolo);
  armazenarFaixa();
  MessageDlg(r.retorno, mtInformation, mbOK);
  reabrir();
}
