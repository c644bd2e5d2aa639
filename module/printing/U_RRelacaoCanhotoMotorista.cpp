/*
 * Lists invoices by whether a signed stub has been recorded for them, grouped by romaneio, with
 * room to paste the stub. The constructor builds the controls, the SQL and the report design once.
 * Each view or print then goes through VisualizaImprimeCanhoto: it takes the filters, abre binds
 * them and opens Q_Relatorio, and MontaRelatorio lays out the pages. During layout the beforePrint
 * hooks read the query's current row and the checkbox, so the query has to stay open until the
 * document is built. The search buttons and exit handlers just fill the filter fields and the
 * captions beside them.
 */
#include "module/printing/U_RRelacaoCanhotoMotorista.h"

#include <QBuffer>
#include <cmath>
#include <QImage>

#include "module/framework/U_Preview.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_Printing_p.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_RRelacaoCanhotoMotorista* F_RRelacaoCanhotoMotorista = nullptr;

namespace {

using rpt::Band;
using rpt::BandKind;
using rpt::Element;
using printing::Controle;
using printing::Negrito;
using printing::Rotulo;

// One branch of the list: the joins and the conditions each kind of invoice needs.
QString Ramo(bool pedido) {
  // Appended to both branches, so it starts with AND and relies on the aliases NS, NF, C, CC, E
  // and NC existing in each. An invoice without a stub row has a null number, counts as 0 and is
  // pending; cancelled ones ('C') are left out of the pending list. TRUNC drops the time, so an
  // invoice issued at 15:00 on the final day is included.
  const QString comuns = QStringLiteral(
      "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
      "   AND NF.ESPECIE = 'NFe'\n"
      "   AND (:EMPRESA = 0 OR NS.CODIGO_EMPRESA = :EMPRESA)\n"
      "   AND TRUNC(NS.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
      "   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
      "   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
      "   AND E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
      "   AND NC.SEQUENCIAL_NOTA_SAIDA (+) = NS.SEQUENCIAL_NOTA_SAIDA\n"
      "   AND ((:CANHOTO_PENDENTE = 1 AND NVL(NC.NUMERO_CANHOTO, 0) = 0 AND NVL(NS.SITUACAO, 'N') <> 'C')\n"
      "     OR (:CANHOTO_PENDENTE = 0 AND NVL(NC.NUMERO_CANHOTO, 0) <> 0))\n");
  // The customer's own address. The order branch uses it when the order has no delivery place; the
  // other branch uses it throughout.
  const QString endereco = QStringLiteral(
      "C.ENDERECO || ', ' || C.NUMERO || ' - ' || C.BAIRRO || ' - ' || CC.DESCRICAO || ' - ' || CC.UF");
  // Invoices tied to an order: vehicle, driver, representative and delivery place come through the
  // order and its romaneio. In a UNION the first SELECT names the columns, so the aliases the
  // report reads are set here and the other branch must keep the same order.
  if (pedido)
    return QStringLiteral(
               "SELECT C.CGC CNPJ_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_EMISSAO,\n"
               "       NS.VALOR_TOTAL, R.PLACA_VEICULO, R.SEQUENCIAL_ROMANEIO, NS.SITUACAO, NF.CHAVE_ACESSO CODBARRA,\n"
               "       E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, RP.CODIGO_REPRESENTANTE, RP.NOME_FANTASIA RAZAO_SOCIAL,\n"
               "       F.NOME NOME_MOTORISTA, EC.DESCRICAO DESCRICAO_ESPECIE_COBRANCA,\n"
               "       CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL THEN\n"
               "         LE.ENDERECO || ', ' || LE.NUMERO || ' - ' || LE.BAIRRO || ' - ' || CLE.DESCRICAO || ' - ' || CLE.UF\n"
               "       ELSE ") +
           endereco +
           QStringLiteral(
               " END DESCRICAO_LOCAL_ENTREGA,\n"
               "       P.OBSERVACAO, C.CODIGO_CLIENTE, USER USUARIO\n"
               "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL NF, TAVRO_VEN.PEDIDO P, TAVRO_VEN.ROMANEIO R,\n"
               "       TAVRO_FIN.CLIENTE C, TAVRO_FIN.CIDADE CC, TAVRO_FIS.EMPRESA E, TAVRO_FIN.REPRESENTANTE RP,\n"
               "       TAVRO_RH.FUNCIONARIO F, TAVRO_FIN.ESPECIE_COBRANCA EC, TAVRO_FIN.LOCAL_ENTREGA LE,\n"
               "       TAVRO_FIN.CIDADE CLE, TAVRO_MAT.NOTA_SAIDA_CANHOTO NC\n"
               " WHERE P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
               "   AND R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
               "   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
               "   AND RP.CODIGO_REPRESENTANTE (+) = P.CODIGO_REPRESENTANTE\n"
               "   AND F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
               "   AND EC.ID_ESPECIE_COBRANCA (+) = P.ID_ESPECIE_COBRANCA\n"
               "   AND LE.ID_LOCAL_ENTREGA (+) = P.ID_LOCAL_ENTREGA\n"
               "   AND CLE.ID_CIDADE (+) = LE.ID_CIDADE\n"
               "   AND (:SEQUENCIAL_ROMANEIO = 0 OR R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
               "   AND (:ID_ESPECIE_COBRANCA = 0 OR P.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA)\n") +
           comuns;
  // Invoices whose ORIGEM is not 'A'; a null one counts as 'A' and is left out. Plate and romaneio
  // come from the invoice itself. The three NULLs hold the places of representative code,
  // representative name and driver, so that all 19 columns line up with the first branch.
  return QStringLiteral(
             "SELECT C.CGC, C.RAZAO_SOCIAL, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_EMISSAO,\n"
             "       NS.VALOR_TOTAL, NS.PLACA_VEICULO, NS.SEQUENCIAL_ROMANEIO, NS.SITUACAO, NF.CHAVE_ACESSO,\n"
             "       E.RAZAO_SOCIAL, NULL, NULL, NULL, EC.DESCRICAO, ") +
         endereco +
         QStringLiteral(
             ",\n"
             "       NS.OBSERVACOES, C.CODIGO_CLIENTE, USER\n"
             "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL NF, TAVRO_FIN.CLIENTE C, TAVRO_FIN.CIDADE CC,\n"
             "       TAVRO_FIS.EMPRESA E, TAVRO_FIN.ESPECIE_COBRANCA EC, TAVRO_MAT.NOTA_SAIDA_CANHOTO NC\n"
             " WHERE NVL(NS.ORIGEM, 'A') <> 'A'\n"
             "   AND NS.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
             "   AND EC.ID_ESPECIE_COBRANCA (+) = NS.ID_ESPECIE_COBRANCA\n"
             "   AND (:SEQUENCIAL_ROMANEIO = 0 OR NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
             "   AND (:ID_ESPECIE_COBRANCA = 0 OR NS.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA)\n") +
         comuns;
}

// Wraps both branches and repeats the chosen filters as P_ columns, which give the page header its
// texts: EMPRESA 0 becomes '< Todas >', another code becomes that company's name. UNION also drops
// identical rows. The sort must begin with SEQUENCIAL_ROMANEIO, or the report would open several
// groups for one romaneio.
QString SqlRelatorio() {
  return QStringLiteral(
             "SELECT U.*,\n"
             "       DECODE(:EMPRESA, 0, '< Todas >',\n"
             "              (SELECT E2.RAZAO_SOCIAL FROM TAVRO_FIS.EMPRESA E2 WHERE E2.CODIGO_EMPRESA = :EMPRESA)) P_EMPRESA,\n"
             "       DECODE(:SEQUENCIAL_ROMANEIO, 0, '< Todos >', TO_CHAR(:SEQUENCIAL_ROMANEIO)) P_ROMANEIO,\n"
             "       TO_CHAR(:DATA_INICIAL, 'dd/mm/yyyy') || ' à ' || TO_CHAR(:DATA_FINAL, 'dd/mm/yyyy') P_PERIODO,\n"
             "       DECODE(:ID_ESPECIE_COBRANCA, 0, '<Todas>',\n"
             "              (SELECT EC2.ID_ESPECIE_COBRANCA || ' - ' || EC2.DESCRICAO FROM TAVRO_FIN.ESPECIE_COBRANCA EC2\n"
             "                WHERE EC2.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA)) P_ESPECIE\n"
             "  FROM (\n") +
         Ramo(true) + QStringLiteral("UNION\n") + Ramo(false) +
         QStringLiteral(") U\n ORDER BY U.SEQUENCIAL_ROMANEIO, U.DATA_EMISSAO, U.NOTA_SAIDA");
}

// Blank or non-numeric text gives 0, which the queries take as no restriction.
int NumeroRRelacaoCanhotoMotorista(const TEdit* e) { return StrToIntDef(e->Text().trimmed(), 0); }

}  // namespace

// The report and the data source are declared after the queries and so are destroyed before them.
struct TF_RRelacaoCanhotoMotorista::Proprios {
  TQuery Q_Empresa, Q_Relatorio;
  TDataSource DS_Empresa;
  TppReport relatorio;
};

TF_RRelacaoCanhotoMotorista::TF_RRelacaoCanhotoMotorista(TComponent* AOwner)
    : TF_Print_Form5(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_RRelacaoCanhotoMotorista"));
  SetCaption(QStringLiteral("Relação de Canhotos Motorista"));
  SetBounds(0, 0, 560, 260);
  // The public pointers only refer to members of p_. They last as long as the form and must not be
  // deleted.
  Q_Empresa = &p_->Q_Empresa;
  Q_Relatorio = &p_->Q_Relatorio;
  DS_Empresa = &p_->DS_Empresa;
  ppRelatorio = &p_->relatorio;
  Q_Empresa->SetName(QStringLiteral("Q_Empresa"));
  Q_Empresa->SetDatabaseName(QStringLiteral("Data_Base"));
  // The extra row with code 0 stands for all permitted companies, matching the report's test for
  // :EMPRESA = 0. Sorting by the first column puts it at the top when the codes are positive.
  Q_Empresa->SQL().SetText(QStringLiteral(
      "SELECT CODIGO_EMPRESA, '(' || LPAD(TO_CHAR(CODIGO_EMPRESA), 2, '0') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL\n"
      "  FROM TAVRO_FIS.EMPRESA\n"
      " WHERE TAVRO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
      "UNION\n"
      "SELECT 0, '< Todas >' FROM DUAL\n"
      " ORDER BY 1"));
  DS_Empresa->SetDataSet(Q_Empresa);
  Q_Relatorio->SetName(QStringLiteral("Q_Relatorio"));
  Q_Relatorio->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Relatorio->SQL().SetText(SqlRelatorio());

  auto* painel = Controle<TPanel>(this, this, "Panel1", 0, 0, 560, 200);
  painel->SetAlign(alClient);
  painel->SetCaption({});
  Rotulo(this, painel, QStringLiteral("Empresa"), 12, 10);
  cmbEmpresa = Controle<TDBLookupComboBox>(this, painel, "cmbEmpresa", 130, 8, 400, 21);
  cmbEmpresa->SetListSource(DS_Empresa);
  cmbEmpresa->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
  cmbEmpresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
  Rotulo(this, painel, QStringLiteral("Romaneio"), 12, 42);
  edtRomaneio = Controle<TEdit>(this, painel, "edtRomaneio", 130, 40, 80, 21);
  edtRomaneio->SetText(QStringLiteral("0"));
  btnRomaneio = Controle<TSpeedButton>(this, painel, "btnRomaneio", 212, 38, 24, 24);
  btnRomaneio->SetSearchGlyph();
  txtRomaneio = Rotulo(this, painel, QStringLiteral("<Todos>"), 242, 42);
  txtRomaneio->SetName(QStringLiteral("txtRomaneio"));
  Rotulo(this, painel, QStringLiteral("Período"), 12, 74);
  edtDataInicial = Controle<TMaskEdit>(this, painel, "edtDataInicial", 130, 72, 90, 21);
  Rotulo(this, painel, QStringLiteral("a"), 226, 75);
  edtDataFinal = Controle<TMaskEdit>(this, painel, "edtDataFinal", 240, 72, 90, 21);
  // The 1 in the mask keeps the slashes in Text, so StrToDate gets a complete date such as
  // 01/02/2024.
  for (TMaskEdit* e : {edtDataInicial, edtDataFinal}) e->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
  Rotulo(this, painel, QStringLiteral("Espécie Cobrança"), 12, 106);
  edtEspecie = Controle<TEdit>(this, painel, "edtEspecie", 130, 104, 80, 21);
  edtEspecie->SetText(QStringLiteral("0"));
  btnEspecie = Controle<TSpeedButton>(this, painel, "btnEspecie", 212, 102, 24, 24);
  btnEspecie->SetSearchGlyph();
  txtExpecie = Rotulo(this, painel, QStringLiteral("<Todas>"), 242, 106);
  txtExpecie->SetName(QStringLiteral("txtExpecie"));
  ckbCanhosPendentes = Controle<TCheckBox>(this, painel, "ckbCanhosPendentes", 12, 138, 520, 17);
  ckbCanhosPendentes->SetCaption(QStringLiteral("Imprimir somente relação de Notas com entrega de Canhoto Pendente"));
  // Starts checked, which agrees with the pending value 1 that VisualizaImprimeCanhoto passes when
  // it is called with outside filters.
  ckbCanhosPendentes->SetChecked(true);

  // View and print share one handler. VisualizaImprimeCanhoto tells them apart by comparing Sender
  // with B_Imprime.
  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  btnRomaneio->OnClick = [this](TObject* s) { btnRomaneioClick(s); };
  btnEspecie->OnClick = [this](TObject* s) { btnEspecieClick(s); };
  edtRomaneio->OnExit = [this](TObject* s) { edtRomaneioExit(s); };
  edtEspecie->OnExit = [this](TObject* s) { edtEspecieExit(s); };
  edtRomaneio->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtRomaneioKeyDown(s, k, sh); };
  edtEspecie->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtEspecieKeyDown(s, k, sh); };

  // The design is drawn once per form. Later runs change only texts, visibility and heights,
  // through the hooks.
  desenhaRelatorio();
  DoCreate();
}

TF_RRelacaoCanhotoMotorista::~TF_RRelacaoCanhotoMotorista() {
  // DS_Empresa lives in p_, which is destroyed before the base class, so the combo box must drop
  // it here.
  if (cmbEmpresa) cmbEmpresa->SetListSource(nullptr);
  if (F_RRelacaoCanhotoMotorista == this) F_RRelacaoCanhotoMotorista = nullptr;
}

// Each showing resets the company and both dates, so earlier choices for them are not kept.
void TF_RRelacaoCanhotoMotorista::FormShow(TObject* Sender) {
  TF_Print_Form5::FormShow(Sender);
  carregaFShow();
}

// Opens the company list before choosing the key, so the combo box has the rows to find the
// current company in.
void TF_RRelacaoCanhotoMotorista::carregaFShow() {
  Q_Empresa->Close();
  Q_Empresa->Open();
  cmbEmpresa->SetKeyValue(EmpresaAtual());
  // The day comes from the server, so a wrong clock on the workstation does not shift the period.
  TDateTime servidor = DataServidor();
  // The whole part is the day and the fraction the time: 45000.75 becomes 45000.
  servidor.value = std::floor(servidor.value);
  const QString hoje = DateToStr(servidor);
  edtDataInicial->SetText(hoje);
  edtDataFinal->SetText(hoje);
}

void TF_RRelacaoCanhotoMotorista::B_VisualizaClick(TObject* Sender) {
  TF_Print_Form5::B_VisualizaClick(Sender);
  // With tela 0 the filters come from the screen, so the zeros and empty strings passed here are
  // not used.
  VisualizaImprimeCanhoto(0, Sender, 0, 0, QString(), QString());
}

// Binds all six filters and runs the query. Each parameter is set once, although its name occurs
// several times in the SQL. A 0 for company, romaneio or collection kind means no restriction;
// pendente has to be 1 or 0, as another value matches neither condition and gives no rows.
void TF_RRelacaoCanhotoMotorista::abre(int empresa, int romaneio, int especie, int pendente, TDateTime inicio,
                                       TDateTime fim) {
  Q_Relatorio->Close();
  Q_Relatorio->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
  Q_Relatorio->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(romaneio);
  Q_Relatorio->ParamByName(QStringLiteral("ID_ESPECIE_COBRANCA")).SetAsInteger(especie);
  Q_Relatorio->ParamByName(QStringLiteral("CANHOTO_PENDENTE")).SetAsInteger(pendente);
  Q_Relatorio->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(inicio);
  Q_Relatorio->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(fim);
  Q_Relatorio->Open();
}

void TF_RRelacaoCanhotoMotorista::VisualizaImprimeCanhoto(int tela, TObject* Sender, int codigo_empresa,
                                                         int sequencial_romenio, const QString& dt_ini,
                                                         const QString& dt_fim) {
  // The preview gets a function instead of a finished document. It calls MontaRelatorio, so
  // Q_Relatorio must already be open.
  const auto visualiza = [this] {
    const auto preview = std::make_unique<TF_Preview>(this);
    preview->Execute([this] { return MontaRelatorio(); });
  };
  // Filters given by the caller: every collection kind and pending stubs only. The header line and
  // the stub area still follow the checkbox, not the value 1 passed here.
  if (tela != 0) {
    // A copy of the settings, so the caller's dates are read as day, month, year whatever the
    // regional format: "03/04/2024" is 3 April.
    TFormatSettings fs = FormatSettings;
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = u'/';
    abre(codigo_empresa, sequencial_romenio, 0, 1, StrToDate(dt_ini, fs), StrToDate(dt_fim, fs));
    visualiza();
    return;
  }
  // Read with the same default settings DateToStr used to fill the fields. An incomplete date
  // raises here, before the query is touched.
  const TDateTime inicio = StrToDate(edtDataInicial->Text());
  const TDateTime fim = StrToDate(edtDataFinal->Text());
  // Equal dates pass and give a one-day period.
  if (fim < inicio) {
    MessageDlg(QStringLiteral("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial"), mtWarning, mbOK);
    edtDataFinal->SetFocus();
    return;
  }
  // No company chosen gives a null key, which is turned into 0 for all.
  abre(VarIsNull(cmbEmpresa->KeyValue()) ? 0 : cmbEmpresa->KeyValue().AsInteger(), NumeroRRelacaoCanhotoMotorista(edtRomaneio),
       NumeroRRelacaoCanhotoMotorista(edtEspecie), ckbCanhosPendentes->Checked() ? 1 : 0, inicio, fim);
  if (Sender == B_Imprime) {
    TPrintDialog& dialogo = *PrintDialog1;
    // Giving up the dialog leaves the query open. The next abre closes it before binding again.
    if (!dialogo.Execute()) return;
    // Laid out only once the dialog is confirmed, from the rows opened above.
    const rpt::Document doc = MontaRelatorio();
    QString erro;
    if (!rpt::PrintDocument(doc, dialogo.Printer(), &erro))
      throw Exception(QStringLiteral("Não foi possível imprimir: %1").arg(erro));
    return;
  }
  visualiza();
}

// ---------------------------------------------------------------- searches

void TF_RRelacaoCanhotoMotorista::btnRomaneioClick(TObject*) {
  edtRomaneio->SetFocus();
  const Variant empresa = cmbEmpresa->KeyValue();
  // A null key counts as 0, and then the search is not limited to one company.
  const int codigo = VarIsNull(empresa) ? 0 : empresa.AsInteger();
  // The company is the list's own integer key, written as a number.
  QString sql = QStringLiteral(
      "SELECT r.sequencial_romaneio \"Código\", TRUNC(r.data) \"Data\", r.placa_veiculo \"Placa Veículo\"\n"
      "  FROM tavro_ven.romaneio r");
  if (codigo != 0) sql += QStringLiteral(" WHERE r.codigo_empresa = '%1'").arg(codigo);
  sql += QStringLiteral(" ORDER BY r.data DESC");
  const Variant v = F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch);
  // A search closed without a choice leaves the number and its caption as they were.
  if (VarIsNull(v)) return;
  edtRomaneio->SetText(VarToStr(v));
  // Called directly because setting the text from code does not make the field lose focus, so the
  // caption would stay on the old number.
  edtRomaneioExit(edtRomaneio);
}

// Puts date and plate of the typed romaneio beside the field. It is only a caption: the report
// reads the number again when it runs.
void TF_RRelacaoCanhotoMotorista::edtRomaneioExit(TObject*) {
  const int numero = NumeroRRelacaoCanhotoMotorista(edtRomaneio);
  if (numero == 0) {
    txtRomaneio->SetCaption(QStringLiteral("<Todos>"));
    return;
  }
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // With :EMPRESA 0, DECODE returns the column itself, so the company does not restrict. With 5,
  // only a romaneio of company 5 is found.
  q.SQL().SetText(QStringLiteral(
      "SELECT DATA || ' - ' || PLACA_VEICULO DESCRICAO FROM TAVRO_VEN.ROMANEIO\n"
      " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO\n"
      "   AND CODIGO_EMPRESA = DECODE(:EMPRESA, 0, CODIGO_EMPRESA, :EMPRESA)"));
  q.ParamByName(QStringLiteral("ROMANEIO")).SetAsInteger(numero);
  const Variant empresa = cmbEmpresa->KeyValue();
  q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(VarIsNull(empresa) ? 0 : empresa.AsInteger());
  q.Open();
  // An unknown number, or one of another company, leaves the caption blank while the number stays
  // in the field and still filters the report.
  txtRomaneio->SetCaption(q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DESCRICAO"))->AsString());
}

void TF_RRelacaoCanhotoMotorista::edtRomaneioKeyDown(TObject*, Word& Key, TShiftState) {
  // Goes through the button, so the key and the mouse run the same search.
  if (Key == VK_F3) btnRomaneio->Click();
}

void TF_RRelacaoCanhotoMotorista::btnEspecieClick(TObject*) {
  edtEspecie->SetFocus();
  // DECODE spells out five type codes. Its last argument passes any other code on unchanged.
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT DISTINCT ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\",\n"
                     "       DECODE(TIPO, 'CO', 'Cobrança', 'CA', 'Carteira', 'CH', 'Cheque-Pré', 'AV', 'À Vista',\n"
                     "              'CT', 'Cartão de Crédito', TIPO) \"Tipo\"\n"
                     "  FROM TAVRO_FIN.Especie_Cobranca"),
      1, 2, 1, pgWordSearch);
  // As with the romaneio, no choice changes nothing, and the caption is refreshed by hand after
  // the text is set.
  if (VarIsNull(v)) return;
  edtEspecie->SetText(VarToStr(v));
  edtEspecieExit(edtEspecie);
}

// Works as edtRomaneioExit does, without a company condition: 0 shows the text for all and an
// unknown code shows a blank caption.
void TF_RRelacaoCanhotoMotorista::edtEspecieExit(TObject*) {
  const int codigo = NumeroRRelacaoCanhotoMotorista(edtEspecie);
  if (codigo == 0) {
    txtExpecie->SetCaption(QStringLiteral("<Todas>"));
    return;
  }
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT DESCRICAO FROM TAVRO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = :CODIGO"));
  q.ParamByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
  q.Open();
  txtExpecie->SetCaption(q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DESCRICAO"))->AsString());
}

void TF_RRelacaoCanhotoMotorista::edtEspecieKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_F3) btnEspecie->Click();
}

// ---------------------------------------------------------------- the report

void TF_RRelacaoCanhotoMotorista::desenhaRelatorio() {
  // Builds the whole design in code. The element names are a contract with the two beforePrint
  // methods, which find the parts by name and use them without a test, so a name has to change in
  // both places.
  rpt::Report& r = ppRelatorio->Design();
  r.name = QStringLiteral("ppRelatorio");
  r.title = QStringLiteral("Relação de Canhotos");
  r.page = rpt::PageSetup::A4();
  // With 8 mm on each side, 194 of A4's 210 mm remain. The positions measured from the right edge
  // are all derived from w.
  r.page.marginTopMm = r.page.marginBottomMm = r.page.marginLeftMm = r.page.marginRightMm = 8;
  const double w = r.page.BandWidth();

  Band& cab = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 96);
  // Added without a picture. CarregaLogotipo fills it on the first run, when its tag is still 0.
  Element logo;
  logo.name = QStringLiteral("ppImage1");
  logo.kind = rpt::ElementKind::Image;
  logo.width = 120;
  logo.height = 44;
  cab.Add(logo);
  Element& titulo = Negrito(cab.AddLabel(QStringLiteral("ppLabelTitulo"), r.title, 130, 0, w - 260, 24));
  titulo.font.size = 14;
  titulo.align = rpt::Align::Center;
  const char* rotulos[] = {"Empresa:", "Romaneio:", "Período:", "Espécie Cobrança:"};
  const char* nomes[] = {"ppLabelEmpresa", "ppLabelRomaneio", "ppLabelPeriodo", "ppLabelEspecie"};
  // Two columns by two rows: i = 3 puts the caption at 370, 64 and the value at 482, 64. The
  // caption's name ends in R; the plain name belongs to the value, which ppRelatorioBeforePrint
  // fills.
  for (int i = 0; i < 4; ++i) {
    Negrito(cab.AddLabel(QString::fromLatin1(nomes[i]) + QStringLiteral("R"), QString::fromUtf8(rotulos[i]),
                         (i % 2) * 370, 48 + (i / 2) * 16, 110));
    cab.AddLabel(QString::fromLatin1(nomes[i]), QString(), (i % 2) * 370 + 112, 48 + (i / 2) * 16, 250);
  }
  // Left empty here and written before each run from the checkbox's state and caption.
  cab.AddLabel(QStringLiteral("ppCheckPendentes"), QString(), 0, 78, w).font.size = 7;
  cab.AddShape(QStringLiteral("ppLine1"), rpt::ShapeKind::HorizontalLine, 0, 94, w, 1);

  Band& rod = r.AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 34);
  rod.AddShape(QStringLiteral("ppLine2"), rpt::ShapeKind::HorizontalLine, 0, 0, w, 1);
  // This and ppLabelRodape are also filled by ppRelatorioBeforePrint.
  rod.AddLabel(QStringLiteral("ppLabelUsuario"), QString(), 0, 3, 250);
  rod.AddSys(QStringLiteral("ppSystemVariable1"), rpt::SysKind::PageNumber, QStringLiteral("Página: "), w - 120, 3, 120)
      .align = rpt::Align::Right;
  rod.AddLabel(QStringLiteral("ppLabelRodape"), QString(), 0, 18, w).font.size = 7;

  // A new group starts when the value changes from one row to the next, which is why the query
  // sorts by this column first.
  r.AddGroup(QStringLiteral("ROMANEIO"), QStringLiteral("SEQUENCIAL_ROMANEIO"), 26, 4);
  Band& g = *r.GroupHeader(QStringLiteral("ROMANEIO"));
  g.name = QStringLiteral("ppGroupHeaderBand1");
  g.AddShape(QStringLiteral("ppShapeGrupo"), rpt::ShapeKind::Rectangle, 0, 2, w, 22).brushColor = 0xE6E6E6;
  Negrito(g.AddLabel(QStringLiteral("ppLabelGrupoRomaneio"), QStringLiteral("Romaneio:"), 4, 5, 70));
  Negrito(g.AddField(QStringLiteral("ppDBTextRomaneio"), QStringLiteral("SEQUENCIAL_ROMANEIO"), 76, 5, 80));
  Negrito(g.AddLabel(QStringLiteral("ppLabelPlaca"), QStringLiteral("Placa"), 170, 5, 40));
  g.AddField(QStringLiteral("ppDBTextPlaca"), QStringLiteral("PLACA_VEICULO"), 212, 5, 90);
  Negrito(g.AddLabel(QStringLiteral("ppLabelMotorista"), QStringLiteral("Motorista"), 320, 5, 64));
  g.AddField(QStringLiteral("ppDBTextMotorista"), QStringLiteral("NOME_MOTORISTA"), 386, 5, w - 390);

  // 214 is the height with the stub area, which ends at 110 + 96 = 206. ppDetailBand1BeforePrint
  // uses the same 214 and must be changed together with it.
  Band& d = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 214);
  Negrito(d.AddLabel(QStringLiteral("ppLabelColar"), QStringLiteral("Colar Canhoto - "), 0, 6, 124)).font.size = 10;
  Negrito(d.AddField(QStringLiteral("ppDBTextColar"), QStringLiteral("NOTA_SAIDA"), 124, 6, 100)).font.size = 10;
  // One entry makes a bold caption 84 wide at left and a field starting 86 further on. The widths
  // taken from w end at w - 4: for the customer, 240 + 86 + (w - 330).
  const struct {
    const char* rotulo;
    const char* campo;
    double left, top, width;
    const char* mascara;
  } dados[] = {{"Nota Saída:", "NOTA_SAIDA", 0, 26, 110, ""},
               {"Emissão:", "DATA_EMISSAO", 200, 26, 90, "dd/mm/yyyy"},
               {"Valor Total:", "VALOR_TOTAL", 380, 26, 110, "#,0.00"},
               {"CNPJ:", "CNPJ_CLIENTE", 0, 42, 150, ""},
               {"Cliente:", "RAZAO_SOCIAL_CLIENTE", 240, 42, w - 330, ""},
               {"End. Entrega:", "DESCRICAO_LOCAL_ENTREGA", 0, 58, w - 90, ""},
               {"Agente:", "RAZAO_SOCIAL", 0, 74, 300, ""},
               {"Observação:", "OBSERVACAO", 0, 90, w - 90, ""}};
  for (const auto& c : dados) {
    // The column name plus the left position makes up the element's name, for example
    // ppLabelDATA_EMISSAO200.
    Negrito(d.AddLabel(QStringLiteral("ppLabel") + QString::fromLatin1(c.campo) + QString::number(int(c.left)),
                       QString::fromUtf8(c.rotulo), c.left, c.top, 84));
    d.AddField(QStringLiteral("ppDBText") + QString::fromLatin1(c.campo) + QString::number(int(c.left)),
               QString::fromLatin1(c.campo), c.left + 86, c.top, c.width)
        .mask = QString::fromLatin1(c.mascara);
  }
  // The stub as the invoice prints it, where the signed one is pasted.
  const double top = 110;
  // The common prefix is what ppDetailBand1BeforePrint switches on. A new part of the stub must be
  // named through this function or it stays visible when the rest is hidden.
  const auto regiao = [](const char* n) { return QStringLiteral("ppRegionCanhoto") + QString::fromLatin1(n); };
  d.AddShape(regiao("Moldura"), rpt::ShapeKind::Rectangle, 0, top, w, 96).penWidth = 1;
  d.AddShape(regiao("Divisao"), rpt::ShapeKind::VerticalLine, w - 130, top, 1, 96);
  d.AddShape(regiao("Meio"), rpt::ShapeKind::HorizontalLine, 0, top + 30, w - 130, 1);
  d.AddShape(regiao("Data"), rpt::ShapeKind::VerticalLine, 150, top + 30, 1, 66);
  // The text depends on the row and is set before each one prints. It wraps inside the 26 high
  // area above the middle line.
  Element& recebemos = d.AddLabel(regiao("Recebemos"), QString(), 4, top + 2, w - 140, 26);
  recebemos.wordWrap = true;
  recebemos.font.size = 7;
  d.AddLabel(regiao("LData"), QStringLiteral("DATA DE RECEBIMENTO"), 4, top + 32, 144).font.size = 6;
  d.AddLabel(regiao("LIdent"), QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), 154, top + 32, 300).font.size = 6;
  // Created as a field so that it takes its value from CODBARRA, then turned into a Code 128
  // barcode. The same column is printed below it as readable text.
  Element& codigo = d.AddField(regiao("CodBarra"), QStringLiteral("CODBARRA"), 160, top + 46, 400, 40);
  codigo.kind = rpt::ElementKind::Barcode;
  codigo.barcode = rpt::BarcodeKind::Code128;
  d.AddField(regiao("Chave"), QStringLiteral("CODBARRA"), 160, top + 86, 400, 10).font.size = 6;
  Negrito(d.AddLabel(regiao("NFe"), QStringLiteral("NF-e"), w - 126, top + 4, 122)).align = rpt::Align::Center;
  d.AddLabel(regiao("LNumero"), QStringLiteral("Nº"), w - 126, top + 30, 20);
  Negrito(d.AddField(regiao("Numero"), QStringLiteral("NOTA_SAIDA"), w - 104, top + 30, 96));
  d.AddLabel(regiao("LSerie"), QStringLiteral("SÉRIE :"), w - 126, top + 50, 44);
  Negrito(d.AddField(regiao("Serie"), QStringLiteral("SERIE"), w - 80, top + 50, 70));
  // Named without the stub prefix because it has its own condition: it shows for cancelled
  // invoices only.
  Element& cancelada = Negrito(d.AddLabel(QStringLiteral("ppLabelCancelada"), QStringLiteral("Nota Cancelada"), w - 126,
                                          top + 72, 122));
  cancelada.font.color = 0xC00000;
  cancelada.font.size = 10;
  cancelada.align = rpt::Align::Center;
  // The hooks capture this. The report belongs to the form's p_, so they do not outlive the form.
  d.beforePrint = [this](Band& b, bool&) { ppDetailBand1BeforePrint(b); };
  r.beforePrint = [this](rpt::Report&) { ppRelatorioBeforePrint(); };
}

// Needs Q_Relatorio open. The row source reads that same query, so the hooks called during layout
// find the query on the row being printed.
rpt::Document TF_RRelacaoCanhotoMotorista::MontaRelatorio() {
  rpt::DataSetRowSource linhas(*Q_Relatorio);
  return rpt::LayoutReport(ppRelatorio->Design(), &linhas);
}

// Runs before the layout and refills the texts that belong to the whole report, since the design
// is reused and still holds those of the last run.
void TF_RRelacaoCanhotoMotorista::ppRelatorioBeforePrint() {
  rpt::Report& r = ppRelatorio->Design();
  r.FindElement(QStringLiteral("ppCheckPendentes"))->text =
      (ckbCanhosPendentes->Checked() ? QStringLiteral("[X] ") : QStringLiteral("[  ] ")) + ckbCanhosPendentes->Caption();
  // Has an effect just once per form, because the first call marks the image's tag, even when no
  // logo could be loaded.
  printing::CarregaLogotipo(*r.FindElement(QStringLiteral("ppImage1")));
  // The header's texts come with the rows.
  const auto texto = [this](const char* campo) {
    return Q_Relatorio->IsEmpty() ? QString() : Q_Relatorio->FieldByName(QString::fromLatin1(campo))->AsString();
  };
  // The P_ columns repeat the filters on every row, so the row the query stands on does not
  // matter. A result without rows leaves these texts blank.
  r.FindElement(QStringLiteral("ppLabelEmpresa"))->text = texto("P_EMPRESA");
  r.FindElement(QStringLiteral("ppLabelRomaneio"))->text = texto("P_ROMANEIO");
  r.FindElement(QStringLiteral("ppLabelPeriodo"))->text = texto("P_PERIODO");
  r.FindElement(QStringLiteral("ppLabelEspecie"))->text = texto("P_ESPECIE");
  r.FindElement(QStringLiteral("ppLabelUsuario"))->text = QStringLiteral("Usuário: ") + texto("USUARIO");
  r.FindElement(QStringLiteral("ppLabelRodape"))->text = VarToStr(ValorConfiguracao(QStringLiteral("TEXTO_RODAPE_RELATORIO")));
}

void TF_RRelacaoCanhotoMotorista::ppDetailBand1BeforePrint(Band& b) {
  // In a query run with the pending filter no cancelled invoice appears, so this is for lists run
  // with the box unchecked.
  const bool cancelada = Q_Relatorio->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("C");
  // Unchecked and not cancelled means no stub area and a height of 110. A cancelled invoice gets
  // the area and the cancelled label, at 214. With the box checked the area is there for each row.
  const bool regiao = cancelada || ckbCanhosPendentes->Checked();
  // The same elements serve every row, so both states are set each time. Otherwise a row would
  // inherit the visibility of the one before.
  for (Element& e : b.Elements())
    if (e.name.startsWith(QStringLiteral("ppRegionCanhoto"))) e.enabled = regiao;
  b.Find(QStringLiteral("ppLabelCancelada"))->enabled = cancelada;
  // Rewritten for every row with the issuing company and the customer, even when the area is
  // hidden.
  b.Find(QStringLiteral("ppRegionCanhotoRecebemos"))->text =
      QStringLiteral("RECEBEMOS DE ") + Q_Relatorio->FieldByName(QStringLiteral("RAZAO_SOCIAL_EMPRESA"))->AsString() +
      QStringLiteral(" OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO. CLIENTE: ") +
      Q_Relatorio->FieldByName(QStringLiteral("RAZAO_SOCIAL_CLIENTE"))->AsString();
  b.height = regiao ? 214 : 110;
}
