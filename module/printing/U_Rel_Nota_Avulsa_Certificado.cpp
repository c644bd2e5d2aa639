/*
 * Prints the sanitary certificate or transit guide of one invoice on pre-printed matrix forms. The
 * dialog collects series, seal, transport and copies; a click then runs despacha, which loads the
 * summary query, sizes the page from the configured routine's name and calls that routine, found
 * by name in a process-wide registry. Routines get the form itself and can call its totals
 * methods, which share one block printer that shifts a common set of positions. DefineNota has to
 * run before the form is shown, because showing and printing both use the company and invoice it
 * stores.
 */
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"

#include <QDate>

#include <map>

#include "module/framework/NumEdit.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "module/printing/U_Printing_p.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado_Rotinas_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;

using printing::Controle;
using printing::Rotulo;

namespace {

// The map is built on first use, so other units can register routines during their own static
// initialisation, whatever the order. The installation's routines go into the local map directly:
// calling RegistraRotinaCertificado from there would enter this function again while its static is
// still being initialised.
std::map<QString, TRotinaCertificado>& Rotinas() {
  static std::map<QString, TRotinaCertificado> r = [] {
    std::map<QString, TRotinaCertificado> m;
    printing::RegistraRotinasInstalacao(m);
    return m;
  }();
  return r;
}

const QString kGuia = QStringLiteral("ImprimeGuiaTransito");
const QString kCertificado = QStringLiteral("ImprimeCertificadoSanitario");
// Texts the pre-printed layouts expect in their establishment and inspection boxes.
const QString kTextoEstabelecimento = QStringLiteral("ESTABELECIMENTO SOB INSPECAO FEDERAL");
const QString kTextoInspecao = QStringLiteral("INSPECAO FEDERAL - S.I.F.");
// ESTABELECIMENTO_ORIGEM on guide A2's line 28, past the establishment text (36 condensed
// characters from column 33 of a 20-cpi page end before column 77).
constexpr int kColunaEstabOrigemA2 = 77;

// The layout number of a routine named after the document ("...01" to "...12"), else 0.
int Layout(const QString& rotina, const QString& prefixo) {
  // Exactly two characters must follow the prefix: ImprimeGuiaTransito05 gives 5, while
  // ImprimeGuiaTransito5, ImprimeGuiaTransito13 and any custom name give 0 and so take the default
  // geometry.
  if (!rotina.startsWith(prefixo) || rotina.size() != prefixo.size() + 2) return 0;
  bool ok = false;
  const int n = rotina.mid(prefixo.size()).toInt(&ok);
  return ok && n >= 1 && n <= 12 ? n : 0;
}

// One summary text for both queries: the product-and-SIF one leads with that column and has
// no issue date.
QString SqlResumo(bool produtoSif) {
  // The four placeholders are the leading column, the issue date, and the extra GROUP BY and ORDER
  // BY terms. Window functions put values of the whole result on each grouped row: one customer
  // prints by name, several as 'DIVERSOS', and notes 120 to 123 as '120 a 123'. QUANTIDADE_TOTAL
  // counts the grouped rows, it isn't a sum of QUANTIDADE. Items whose code isn't in PRODUTO stay,
  // with their own description and unit.
  const QString lider = produtoSif ? QStringLiteral("G.PRODUTO || '/' || G.SIF CODIGO_PRODUTO_SIF, ") : QString();
  return QStringLiteral(
             "SELECT %1G.DESCRICAO, G.VOLUME1, G.VOLUME2, G.NATUREZA_VOLUME,\n"
             "       G.PONTO_EMBARQUE, G.CIDADE, G.ENDERECO_ORIGEM, G.REMETENTE, G.EMBARCADOR,\n"
             "       G.ESTABELECIMENTO_ORIGEM, G.SIF,\n"
             "       NVL(MAX(G.MARCA) OVER (), ' ') MARCA,\n"
             "       MIN(G.CLIENTE) OVER () CONSIGNATARIO_INI, MAX(G.CLIENTE) OVER () CONSIGNATARIO_FIM,\n"
             "       CASE WHEN MIN(G.CLIENTE) OVER () = MAX(G.CLIENTE) OVER () THEN MIN(G.CLIENTE) OVER ()\n"
             "            ELSE 'DIVERSOS' END CONSIGNATARIO,\n"
             "       MIN(G.DESTINO) OVER () DESTINO_INI, MAX(G.DESTINO) OVER () DESTINO_FIM,\n"
             "       CASE WHEN MIN(G.DESTINO) OVER () = MAX(G.DESTINO) OVER () THEN MIN(G.DESTINO) OVER ()\n"
             "            ELSE 'DIVERSOS' END DESTINO,\n"
             "       MIN(G.ENDERECO_DESTINO) OVER () ENDERECO_DESTINO_INI, MAX(G.ENDERECO_DESTINO) OVER () ENDERECO_DESTINO_FIM,\n"
             "       CASE WHEN MIN(G.ENDERECO_DESTINO) OVER () = MAX(G.ENDERECO_DESTINO) OVER ()\n"
             "            THEN MIN(G.ENDERECO_DESTINO) OVER () ELSE 'DIVERSOS' END ENDERECO_DESTINO,\n"
             "       MIN(G.NOTA_SAIDA) OVER () NOTA_INI, MAX(G.NOTA_SAIDA) OVER () NOTA_FIM,\n"
             "       CASE WHEN MIN(G.NOTA_SAIDA) OVER () = MAX(G.NOTA_SAIDA) OVER () THEN TO_CHAR(MIN(G.NOTA_SAIDA) OVER ())\n"
             "            ELSE TO_CHAR(MIN(G.NOTA_SAIDA) OVER ()) || ' a ' || TO_CHAR(MAX(G.NOTA_SAIDA) OVER ()) END NOTAS,\n"
             "       G.QUANTIDADE, G.PESO, COUNT(*) OVER () QUANTIDADE_TOTAL, SUM(G.PESO) OVER () PESO_TOTAL,\n"
             "       G.PRODUTO, G.NOTA_SAIDA%2\n"
             "  FROM (SELECT NVL(P.DESCRICAO_CERTIFICADO, I.DESCRICAO) DESCRICAO, I.UNIDADE VOLUME1,\n"
             "               P.ESPECIE_VOLUME VOLUME2,\n"
             "               CASE WHEN P.SEQUENCIAL_PRODUTO IS NOT NULL THEN P.ESPECIE_VOLUME ELSE I.UNIDADE END NATUREZA_VOLUME,\n"
             "               E.CIDADE || ' - ' || E.UF PONTO_EMBARQUE, E.CIDADE, E.ENDERECO ENDERECO_ORIGEM,\n"
             "               E.RAZAO_SOCIAL REMETENTE, E.RAZAO_SOCIAL EMBARCADOR, E.ESTABELECIMENTO_ORIGEM, E.SIF,\n"
             "               NS.MARCA, C.RAZAO_SOCIAL CLIENTE, CC.DESCRICAO || ' - ' || CC.UF DESTINO,\n"
             "               C.ENDERECO || ' ' || C.NUMERO ENDERECO_DESTINO,\n"
             "               SUM(I.QUANTIDADE) QUANTIDADE, SUM(I.PESO) PESO,\n"
             "               I.CODIGO_PRODUTO PRODUTO, NS.NOTA_SAIDA, NS.DATA_EMISSAO\n"
             "          FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_MAT.ITEM_NOTA_SERVICO I, TAVRO_FIN.CLIENTE C,\n"
             "               TAVRO_FIN.CIDADE CC, TAVRO_FIS.EMPRESA E, TAVRO_VEN.PRODUTO P\n"
             "         WHERE NS.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA\n"
             "           AND NS.SITUACAO = 'I'\n"
             "           AND I.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
             "           AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
             "           AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
             "           AND E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
             "           AND P.CODIGO_PRODUTO (+) = I.CODIGO_PRODUTO\n"
             "         GROUP BY %3NVL(P.DESCRICAO_CERTIFICADO, I.DESCRICAO), I.UNIDADE, I.CODIGO_PRODUTO, NS.NOTA_SAIDA,\n"
             "                  P.ESPECIE_VOLUME, P.SEQUENCIAL_PRODUTO, E.CIDADE, E.UF, E.ENDERECO, E.RAZAO_SOCIAL,\n"
             "                  E.ESTABELECIMENTO_ORIGEM, E.SIF, NS.MARCA, C.RAZAO_SOCIAL, CC.DESCRICAO, CC.UF,\n"
             "                  C.ENDERECO, C.NUMERO, NS.DATA_EMISSAO) G\n"
             " ORDER BY %4G.DESCRICAO")
      .arg(lider, produtoSif ? QString() : QStringLiteral(", G.DATA_EMISSAO"),
           produtoSif ? QStringLiteral("I.CODIGO_PRODUTO || '/' || E.SIF, ") : QString(),
           produtoSif ? QStringLiteral("CODIGO_PRODUTO_SIF, ") : QString());
}

// `dono` owns the query and the caller keeps a plain pointer, which survives growth of the vector
// because only the unique_ptr moves, not the query it holds.
TQuery* ConsultaRelNotaAvulsaCertificado(std::vector<std::unique_ptr<TQuery>>& dono, const char* nome, const QString& sql) {
  auto* q = dono.emplace_back(std::make_unique<TQuery>()).get();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

QString TextoRelNotaAvulsaCertificado(TDataSet& q, const char* campo) {
  TField* f = q.FindField(QString::fromLatin1(campo));
  return f ? f->AsString() : QString();
}

}  // namespace

void RegistraRotinaCertificado(const QString& Nome, TRotinaCertificado Rotina) { Rotinas()[Nome] = std::move(Rotina); }
void RemoveRotinaCertificado(const QString& Nome) { Rotinas().erase(Nome); }
// Names match exactly, case included. The pointer leads into the map and stays valid while other
// names are added, but not after this one is removed.
const TRotinaCertificado* RotinaCertificado(const QString& Nome) {
  const auto it = Rotinas().find(Nome);
  return it == Rotinas().end() ? nullptr : &it->second;
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(TComponent* AOwner)
    : TF_Print_Form(AOwner) {
  SetName(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"));
  SetCaption(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
  SetBounds(0, 0, 560, 470);

  Q_Relatorio = ConsultaRelNotaAvulsaCertificado(consultas_, "Q_Relatorio", SqlResumo(false));
  Q_RelatorioProdutoSIF = ConsultaRelNotaAvulsaCertificado(consultas_, "Q_RelatorioProdutoSIF", SqlResumo(true));
  // Keeps the plain text, because despacha may overwrite Q_Relatorio's SQL with the
  // product-and-SIF version and needs a way back.
  sqlRelatorio_ = Q_Relatorio->SQL().Text();
  Q_Parametro_Impressao = ConsultaRelNotaAvulsaCertificado(consultas_, "Q_Parametro_Impressao",
                                   QStringLiteral("SELECT NVL(P.SERIE_CERTIFICADO, '1') SERIE, NVL(P.GRAUS_CERTIFICADO, 0) GRAUS,\n"
                                                  "       NVL(P.VIAS_CERTIFICADO, 3) VIAS, P.INFORMAR_NUMERO_SIF\n"
                                                  "  FROM TAVRO_VEN.PARAMETROS P\n"
                                                  " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_Verifica_Imprime_Dados = ConsultaRelNotaAvulsaCertificado(consultas_, "Q_Verifica_Imprime_Dados",
                                      QStringLiteral("SELECT NVL(P.IMPRIME_DADOS_CERTIFICADO, 0) IMPRIME_DADOS_CERTIFICADO\n"
                                                     "  FROM TAVRO_VEN.PARAMETROS P\n"
                                                     " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  RDprint1 = new TRDprint(this);
  RDprint1->SetName(QStringLiteral("RDprint1"));

  Panel_Parametros = Controle<TPanel>(this, this, "Panel_Parametros", 0, 0, 560, 420);
  Panel_Parametros->SetAlign(alClient);
  Panel_Parametros->SetCaption({});
  TPanel* p = Panel_Parametros;
  rgTipoDocumento = Controle<TRadioGroup>(this, p, "rgTipoDocumento", 8, 6, 536, 44);
  rgTipoDocumento->SetCaption(QStringLiteral("Documento"));
  rgTipoDocumento->SetColumns(2);
  // The order of the two items must follow TDocumento, since despacha casts the item index to it.
  // The initial index of -1 makes the user choose before anything prints.
  rgTipoDocumento->Items()->Add(QStringLiteral("Guia Trânsito"));
  rgTipoDocumento->Items()->Add(QStringLiteral("Certificado Sanitário"));
  rgTipoDocumento->SetItemIndex(-1);

  Rotulo(this, p, QStringLiteral("Série"), 8, 58);
  edSerie = Controle<TEdit>(this, p, "edSerie", 8, 74, 60, 21);
  Rotulo(this, p, QStringLiteral("Graus"), 80, 58);
  edGrau1 = Controle<TNumEdit>(this, p, "edGrau1", 80, 74, 60, 21);
  edGrau1->SetDecimals(0);
  edGrau2 = Controle<TEdit>(this, p, "edGrau2", 146, 74, 90, 21);
  edGrau2->SetText(QStringLiteral("GRAUS"));
  Rotulo(this, p, QStringLiteral("Vias"), 248, 58);
  edVias = Controle<TNumEdit>(this, p, "edVias", 248, 74, 50, 21);
  edVias->SetDecimals(0);
  edVias->SetValue(3);
  Rotulo(this, p, QStringLiteral("Hora Lacre"), 310, 58);
  edHoraLacre = Controle<TMaskEdit>(this, p, "edHoraLacre", 310, 74, 60, 21);
  edHoraLacre->SetEditMask(QStringLiteral("!90:00;1;_"));
  Rotulo(this, p, QStringLiteral("Número Lacre"), 382, 58);
  edNumeroLacre = Controle<TEdit>(this, p, "edNumeroLacre", 382, 74, 162, 21);

  Rotulo(this, p, QStringLiteral("Estabelecimento de Origem"), 8, 102);
  edtEstabelecimentoOrigem = Controle<TEdit>(this, p, "edtEstabelecimentoOrigem", 8, 118, 536, 21);
  Rotulo(this, p, QStringLiteral("Meio Transporte"), 8, 146);
  edMeioTransporte = Controle<TEdit>(this, p, "edMeioTransporte", 8, 162, 330, 21);
  Rotulo(this, p, QStringLiteral("Placa"), 350, 146);
  edPlaca = Controle<TEdit>(this, p, "edPlaca", 350, 162, 100, 21);
  for (TEdit* e : {edtEstabelecimentoOrigem, edMeioTransporte, edPlaca}) e->SetCharCase(ecUpperCase);
  lblSif = Rotulo(this, p, QStringLiteral("SIF"), 462, 146);
  lblSif->SetName(QStringLiteral("lblSif"));
  EdtSif = Controle<TEdit>(this, p, "EdtSif", 462, 162, 82, 21);

  Rotulo(this, p, QStringLiteral("Observações"), 8, 190);
  Memo1 = Controle<TMemo>(this, p, "Memo1", 8, 206, 536, 180);

  // Both handlers run the base form's click step first and then despacha, so the buttons differ
  // there only in the preview flag.
  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  DoCreate();
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() {
  // Clears the global only if it still points here, so that destroying one form doesn't lose
  // another that has taken its place.
  if (F_Rel_Nota_Avulsa_Certificado_Inspecao == this) F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;
}

// notaSaida is the invoice's internal sequence, the key the print queries filter on, while numero
// is only stored here. The company's name and city are read now for the blocks that print them; an
// unknown company leaves both empty.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::DefineNota(int empresa, double notaSaida, double numero) {
  CodigoEmpresa = empresa;
  NotaSaida = notaSaida;
  NumeroNota = numero;
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT E.RAZAO_SOCIAL, CE.DESCRICAO || ' - ' || CE.UF CIDADE\n"
                                 "  FROM TAVRO_FIS.EMPRESA E, TAVRO_FIN.CIDADE CE\n"
                                 " WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA AND CE.ID_CIDADE (+) = E.ID_CIDADE"));
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
  q.Open();
  NomeEmpresaNFe = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString();
  CidadeNFe = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CIDADE"))->AsString();
}

// Runs at each showing, so series, degrees and copies go back to the company's parameters and
// earlier typing in them is lost. The fallbacks for a missing row (1, 0 and 3) repeat the query's
// NVL defaults, so the two have to change together.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow(TObject* Sender) {
  TF_Print_Form::FormShow(Sender);
  for (TQuery* q : {Q_Verifica_Imprime_Dados, Q_Parametro_Impressao}) {
    q->Close();
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(CodigoEmpresa);
    q->Open();
  }
  TQuery& par = *Q_Parametro_Impressao;
  edSerie->SetText(par.IsEmpty() ? QStringLiteral("1") : par.FieldByName(QStringLiteral("SERIE"))->AsString());
  edGrau1->SetValue(par.IsEmpty() ? 0 : par.FieldByName(QStringLiteral("GRAUS"))->AsFloat());
  edVias->SetValue(par.IsEmpty() ? 3 : par.FieldByName(QStringLiteral("VIAS"))->AsFloat());
  const bool sif = !par.IsEmpty() && par.FieldByName(QStringLiteral("INFORMAR_NUMERO_SIF"))->AsInteger() == 1;
  EdtSif->SetText({});
  EdtSif->SetVisible(sif);
  lblSif->SetVisible(sif);
  if (sif) {
    const Variant v = BuscaValorCampo(QStringLiteral("TAVRO_FIS.EMPRESA"), QStringLiteral("SIF"),
                                      QStringLiteral("CODIGO_EMPRESA"), QString(), EmpresaAtual());
    EdtSif->SetText(VarIsNull(v) ? QString() : VarToStr(v));
  }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(TObject* Sender) {
  TF_Print_Form::B_VisualizaClick(Sender);
  despacha(true);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_ImprimeClick(TObject* Sender) {
  TF_Print_Form::B_ImprimeClick(Sender);
  despacha(false);
}

// Gives page lines, columns, lines per inch and characters per inch. Guide and certificate number
// their layouts separately: guide 05 is 44 by 136 at 6 and 20, certificate 05 is 57 by 155 at 8
// and 20. A number that isn't listed, 0 included, takes the default. comestivel matters for guide
// 11 alone, where any nonzero value picks the 63-line page.
TGeometriaCertificado TF_Rel_Nota_Avulsa_Certificado_Inspecao::Geometria(TDocumento documento, const QString& rotina,
                                                                         int comestivel) {
  if (documento == dcGuia) {
    switch (Layout(rotina, kGuia)) {
      case 1: case 7: return {51, 136, 6, 17};
      case 2: case 3: case 4: return {57, 155, 8, 20};
      case 5: return {44, 136, 6, 20};
      case 6: return {64, 160, 8, 17};
      case 8: return {48, 133, 6, 17};
      case 9: return {64, 133, 8, 17};
      case 10: return {48, 136, 6, 17};
      case 11: return comestivel ? TGeometriaCertificado{63, 140, 8, 17} : TGeometriaCertificado{44, 136, 6, 17};
      default: return {44, 136, 6, 17};  // 12 and any other name
    }
  }
  switch (Layout(rotina, kCertificado)) {
    case 1: case 2: return {51, 142, 6, 17};
    case 3: case 4: case 5: case 6: case 7: return {57, 155, 8, 20};
    case 8: return {64, 160, 8, 17};
    case 9: return {48, 133, 6, 17};
    case 10: return {64, 133, 8, 17};
    case 11: return {44, 136, 6, 17};
    case 12: return {48, 136, 6, 17};
    default: return {44, 142, 6, 17};
  }
}

// The checks for a document type and for rows, and the Abort in
// VerificaProdutoComestivelNaoComestivel, all come before Abrir, so none of them leaves a print
// job open. An exception after it cancels the job and is passed on.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::despacha(bool preview) {
  if (rgTipoDocumento->ItemIndex() < 0) {
    MessageDlg(QStringLiteral("Informe o tipo de Documento para imprimir!"), mtInformation, mbOK);
    return;
  }
  const auto documento = TDocumento(rgTipoDocumento->ItemIndex());
  // The guide's routine name is read for certificates too, because it alone decides which summary
  // text is used: with guide layout 5 configured, a certificate also prints from the
  // product-and-SIF query.
  const QString rotinaGuia = VarToStr(ValorConfiguracao(QStringLiteral("IMPRIME_GUIA_TRANSITO"))).trimmed();
  const QString rotina =
      documento == dcGuia ? rotinaGuia : VarToStr(ValorConfiguracao(QStringLiteral("IMPRIME_CERTIFICADO_INSPECAO"))).trimmed();
  Q_Relatorio->Close();
  Q_Relatorio->SQL().SetText(Layout(rotinaGuia, kGuia) == 5 ? Q_RelatorioProdutoSIF->SQL().Text() : sqlRelatorio_);
  Q_Relatorio->ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(NotaSaida);
  Q_Relatorio->Open();
  if (Q_Relatorio->IsEmpty()) {
    MessageDlg(QStringLiteral("Não há produtos para imprimir!"), mtError, mbOK);
    return;
  }
  RDprint1->Preview = preview;
  RDprint1->PortaComunicacao = VarToStr(ValorConfiguracao(QStringLiteral("DISPOSITIVO_MATRICIAL")));
  const int layout = documento == dcGuia ? Layout(rotina, kGuia) : 0;
  // Only guides 11 and 12 run this check; for the rest layout_comestivel keeps its earlier value,
  // which Geometria ignores.
  if (layout == 11 || layout == 12) layout_comestivel = VerificaProdutoComestivelNaoComestivel();
  const TGeometriaCertificado g = Geometria(documento, rotina, layout_comestivel);
  RDprint1->SetTamanhoQteLinhas(g.linhas);
  RDprint1->SetTamanhoQteColunas(g.colunas);
  RDprint1->SetTamanhoQteLPP(g.lpi);
  RDprint1->SetFonteTamanhoPadrao(g.cpi);
  // Reset per print, so that a second click decides DIVERSOS again. The _Ini texts hold the lowest
  // customer and destination of the result and are read before the routine gets the query, for
  // VerificaDiversos to compare with.
  ImprimeDiversos = false;
  ChecouDiversos = false;
  Consignatario_Ini = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "CONSIGNATARIO_INI");
  Destino_Ini = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "DESTINO_INI");
  RDprint1->Abrir();
  try {
    executaRotina(documento);
  } catch (...) {
    RDprint1->Cancelar();
    throw;
  }
  RDprint1->Fechar();
}

// Hands this form to the configured routine; an empty or unregistered name ends in a message. The
// setting read here must be the one that gave despacha its geometry, or the page size won't fit
// the routine.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::executaRotina(TDocumento documento) {
  const char* campo = documento == dcGuia ? "IMPRIME_GUIA_TRANSITO" : "IMPRIME_CERTIFICADO_INSPECAO";
  const QString nome = VarToStr(ValorConfiguracao(QString::fromLatin1(campo))).trimmed();
  const TRotinaCertificado* rotina = nome.isEmpty() ? nullptr : RotinaCertificado(nome);
  if (!rotina) {
    MessageDlg(documento == dcGuia ? QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!")
                                   : QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"),
               mtError, mbOK);
    return;
  }
  (*rotina)(*this);
}

// Sorting the distinct flags in descending order puts the highest first, so an invoice mixing 0
// and 1 counts as 1. Items whose code isn't in PRODUTO drop out through the inner join; if none
// are left, Abort ends the whole print by exception after the message.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel() {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT DISTINCT NVL(P.COMESTIVEL, 0) COMESTIVEL\n"
                                 "  FROM TAVRO_MAT.ITEM_NOTA_SERVICO I, TAVRO_VEN.PRODUTO P\n"
                                 " WHERE I.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA\n"
                                 "   AND P.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
                                 " ORDER BY 1 DESC"));
  q.ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(NotaSaida);
  q.Open();
  if (q.IsEmpty()) {
    MessageDlg(QStringLiteral("Não há produtos para imprimir!"), mtError, mbOK);
    Abort();
  }
  return q.Fields().Fields(0)->AsInteger();
}

// The flag is set only if customer and destination both vary. Two customers in one city turn
// CONSIGNATARIO into 'DIVERSOS' but leave DESTINO unchanged, so it stays false. It is decided once
// per print, until despacha resets ChecouDiversos, while the _Fim texts are refreshed at each
// call.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos() {
  Consignatario_Fim = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "CONSIGNATARIO");
  Destino_Fim = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "DESTINO");
  if (ChecouDiversos) return;
  ImprimeDiversos = Consignatario_Fim != Consignatario_Ini && Destino_Fim != Destino_Ini;
  ChecouDiversos = true;
}

// Trims first, so line breaks at the ends vanish, then turns each remaining CR or LF into a space;
// a CR LF pair inside the text becomes two spaces.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(const QString& Texto) {
  QString t = Texto.trimmed();
  for (QChar& c : t)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return t;
}

// The Active test matters because FormShow is what opens this query; before that, or without a
// parameter row, the answer is false.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeDados() const {
  return Q_Verifica_Imprime_Dados->Active() && !Q_Verifica_Imprime_Dados->IsEmpty() &&
         Q_Verifica_Imprime_Dados->FieldByName(QStringLiteral("IMPRIME_DADOS_CERTIFICADO"))->AsInteger() == 1;
}

// One totals block: where each item goes. The family shares the items; the layouts move them.
struct TF_Rel_Nota_Avulsa_Certificado_Inspecao::Bloco {
  int desloca = 0;          // lines added to every line of the block
  int desloca_c = 0;        // further lines for "METODO_C"
  bool unico = false;       // one column set (the other method's)
  int linhaEstabOrigem = 0;  // ESTABELECIMENTO_ORIGEM at this line (0: not printed)
  int colunaEstabOrigem = 33;  // its column
  bool estabSif = false;    // ESTABELECIMENTO_ORIGEM "- S.I.F " SIF, only without the company data
  bool cidadeNaData = false;  // the NF-e company's city before the date
  bool dataEmissao = false;   // the invoice's issue date instead of today
  int linhaData = 0;          // the date's line (0: line 34 moved with the block)
  QString textoEstab;         // the establishment text in place of the layout's (empty: the layout's)
};

// Prints from the current summary row plus Total_Peso, Total_Quantidade and Col as they stand, so
// these must be set before the call.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeBloco(const Bloco& b) {
  const bool metodoC = VarToStr(ValorConfiguracao(QStringLiteral("CALCULO_FATURAMENTO"))) == QLatin1String("METODO_C") && !b.unico;
  const bool dados = imprimeDados();
  const int d = b.desloca + (metodoC ? b.desloca_c : 0);
  // Each item has two columns, one for METODO_C and one for the other method, and 0 leaves the
  // item out of that variant: PONTO_EMBARQUE, with 0 and 31, appears under METODO_C only. `d`
  // moves the lines, so 23 becomes 22 in ImprimeTotaisGuiaTransitoA under METODO_C and 38 in the B
  // block.
  const auto imp = [&](int linha, int outro, int c, const QString& t, TRDprint::TFonte f = TRDprint::comp17) {
    const int coluna = metodoC ? c : outro;
    if (coluna > 0) RDprint1->ImpF(linha + d, Col + coluna, t, f);
  };
  const QString destino = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "DESTINO");
  imp(23, 32, 24, TextoRelNotaAvulsaCertificado(*Q_Relatorio, "NOTAS"));
  imp(23, 60, 44, edSerie->Text());
  imp(23, 76, 66, EspacosEsquerda(FormatFloat(QStringLiteral(",0.000"), Total_Peso), 15));
  imp(23, 97, 87, EspacosEsquerda(FormatFloat(QStringLiteral(",0.00"), Total_Quantidade), 10));
  imp(23, 113, 103, FormatFloat(QStringLiteral("0"), edGrau1->Value()) + QLatin1Char(' ') + edGrau2->Text());
  imp(26, 0, 31, TextoRelNotaAvulsaCertificado(*Q_Relatorio, "PONTO_EMBARQUE"));
  imp(26, 0, 95, TextoRelNotaAvulsaCertificado(*Q_Relatorio, "REMETENTE"));
  imp(28, 0, 97, TextoRelNotaAvulsaCertificado(*Q_Relatorio, "EMBARCADOR"));
  if (dados) {
    imp(26, 37, 37, CidadeNFe);
    imp(26, 103, 103, NomeEmpresaNFe);
  }
  imp(27, 33, 25, b.textoEstab.isEmpty() ? kTextoEstabelecimento : b.textoEstab);
  if (ImprimeDiversos)
    imp(27, 103, 89, QStringLiteral("DIVERSOS"));
  else if (metodoC)
    imp(27, 0, 99, Consignatario_Ini);
  else
    imp(26, 95, 0, Consignatario_Ini);
  // With the company data, B's line holds the inspection text and the company's name instead.
  if (b.linhaEstabOrigem && !(b.estabSif && dados)) {
    QString estab = TextoRelNotaAvulsaCertificado(*Q_Relatorio, "ESTABELECIMENTO_ORIGEM");
    if (b.estabSif) estab += QStringLiteral("- S.I.F ") + TextoRelNotaAvulsaCertificado(*Q_Relatorio, "SIF");
    RDprint1->ImpF(b.linhaEstabOrigem, Col + b.colunaEstabOrigem, estab, TRDprint::comp17);
  }
  if (dados) {
    imp(28, 47, 47, kTextoInspecao);
    imp(28, 103, 103, NomeEmpresaNFe);
    imp(29, 39, 39, QStringLiteral("Rodoviário - ") + edMeioTransporte->Text());
  } else {
    imp(29, 35, 28, edMeioTransporte->Text());
  }
  if (ImprimeDiversos)
    imp(29, 96, 96, QStringLiteral("DIVERSOS"));
  else
    imp(29, 96, 92, destino);
  imp(30, 47, 38, edHoraLacre->Text());
  imp(30, 100, 89, edNumeroLacre->Text());
  imp(31, 87, 79, FormatFloat(QStringLiteral("00"), edVias->Value()));
  TDateTime dia = Date();
  // The product-and-SIF query has no DATA_EMISSAO, so with it today's date stays even if the block
  // asks for the issue date.
  if (b.dataEmissao && Q_Relatorio->FindField(QStringLiteral("DATA_EMISSAO")))
    dia = Q_Relatorio->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime();
  // linhaData is a final page line, but imp adds `d` again, hence the subtraction: for B, 51 - 15
  // gives 36, which prints on 51. With 0 the date moves along with the block, so C prints it on
  // 35.
  const int linhaData = b.linhaData ? b.linhaData - d : 34;
  if (b.cidadeNaData) imp(linhaData, 70, 63, CidadeNFe, TRDprint::normal);
  imp(linhaData, 94, 87, FormatDateTime(QStringLiteral("dd"), dia), TRDprint::normal);
  imp(linhaData, 106, 97, NomeMes(QDate(1899, 12, 30).addDays(qint64(dia.value)).month()), TRDprint::normal);
  imp(linhaData, 135, 122, FormatDateTime(QStringLiteral("yyyy"), dia), TRDprint::normal);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario() { imprimeBloco({}); }

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoA() {
  Bloco b;
  b.desloca_c = -1;
  imprimeBloco(b);
  if (VarToStr(ValorConfiguracao(QStringLiteral("CALCULO_FATURAMENTO"))) == QLatin1String("METODO_C"))
    RDprint1->ImpF(26, Col + 60, TextoRelNotaAvulsaCertificado(*Q_Relatorio, "ESTABELECIMENTO_ORIGEM"), TRDprint::comp17);
}

// The block moves down one line, but the date is held on 34, where the shift alone would put it on
// 35.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoA2() {
  Bloco b;
  b.desloca = 1;
  b.linhaEstabOrigem = 28;
  // After the layout's establishment text of that line, which starts at 33 (25 for "METODO_C").
  b.colunaEstabOrigem = kColunaEstabOrigemA2;
  b.cidadeNaData = true;
  b.linhaData = 34;
  imprimeBloco(b);
}

// The single column set means METODO_C has no effect here. The date line is given outright because
// the shift of 15 alone would put it on 49.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioB() {
  Bloco b;
  b.desloca = 15;
  b.unico = true;
  b.linhaEstabOrigem = 43;
  b.estabSif = true;
  b.cidadeNaData = true;
  b.linhaData = 51;
  imprimeBloco(b);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoB() { ImprimeTotaisCertificadoSanitarioB(); }

// The inspection text is joined to the establishment text, so it appears on that line even without
// the company data that otherwise brings it.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoC() {
  Bloco b;
  b.desloca = 1;
  b.unico = true;
  b.dataEmissao = true;
  b.textoEstab = kTextoEstabelecimento + QStringLiteral(" - ") + kTextoInspecao;
  imprimeBloco(b);
}

// Opens one modal form per selected invoice, in turn. Selecao must be open and offer the three
// fields read below; an empty selection does nothing.
void ImprimeCertificadosSelecao(TQuery& Selecao) {
  for (Selecao.First(); !Selecao.Eof(); Selecao.Next()) {
    delete F_Rel_Nota_Avulsa_Certificado_Inspecao;
    F_Rel_Nota_Avulsa_Certificado_Inspecao = new TF_Rel_Nota_Avulsa_Certificado_Inspecao(Application);
    // Frees the form at the end of each turn, and also if DefineNota or ShowModal throws, so the
    // next invoice starts with a fresh one.
    struct Libera {
      ~Libera() { FreeAndNil(F_Rel_Nota_Avulsa_Certificado_Inspecao); }
    } libera;
    F_Rel_Nota_Avulsa_Certificado_Inspecao->DefineNota(Selecao.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(),
                                                      Selecao.FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->AsFloat(),
                                                      Selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat());
    F_Rel_Nota_Avulsa_Certificado_Inspecao->ShowModal();
  }
}
