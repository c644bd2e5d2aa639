/*
 * Edits one line of a goods return inside an incoming invoice and keeps its taxes in step with
 * what is typed. LigaDados binds the edits to fields of MainTable, and the handlers read that row
 * rather than the edits. Most enter handlers keep a field's value in an _Old member; the matching
 * exit handler compares, checks the code and starts the recalculation. VerificaSituacaoDevolucao
 * must come before RecalculaImpostosDevolucao, because it stores the tax type and zeroes the rates
 * that the latter then reads. Refused codes leave through Abort, which also stops the handlers
 * that called them.
 */
#include "module/invoice_items/U_NotasEntradaItemDevolucao.h"

#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace abas;

namespace {

using TF = TF_NotasEntradaDetalheItemDevolucao;

// The label sits at `top` and the edit 15 pixels below it. rotuloLargura widens the label alone:
// with width 50 the label would get 50 + 30 = 80, so the long "Situação Tributária" passes 160.
TDBEdit* Edita(TComponent* dono, TWinControl* pai, const char* nome, const QString& rotulo, int left, int top,
               int width = 90, int rotuloLargura = 0) {
  Rotulo(dono, pai, rotulo, left, top, std::max(width + 30, rotuloLargura));
  return Cria<TDBEdit>(dono, pai, nome, left, top + 15, width, 21);
}

TTabSheet* Pagina(TComponent* dono, TPageControl* pc, const char* nome, const QString& titulo) {
  auto* t = new TTabSheet(dono);
  t->SetName(QString::fromLatin1(nome));
  t->SetPageControl(pc);
  t->SetCaption(titulo);
  return t;
}

// `livre` is true to open the control and false to lock it. The colour changes together with the
// enabled state, so callers should not set one without the other.
void Trava(TWinControl* c, bool livre) {
  c->SetEnabled(livre);
  c->SetColor(livre ? clWindow : clInactiveBorder);
}

// Searches list the description first and give back the code (the second column).
Variant Pesquisa(const QString& sql, int resultado = 2, int padrao = 1) {
  // A query that selects the code before the description has to pass 1 for resultado, as the
  // credit and PIS/COFINS searches below do; the default would hand back the description.
  return F_PesquisaGlobal5->Open(sql, resultado, padrao, 1, pgWordSearch);
}

// A typed code inside a search's text, as a quoted literal.
QString Literal(const QString& texto) {
  // Works on a copy because replace changes the string in place. An inner quote is doubled, so D'A
  // becomes 'D''A' and remains a single literal in the SQL.
  QString s = texto;
  return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Trimmed and in capitals, so that the comparisons with the company's state and with "EX" do not
// fail on padding or case.
QString Uf(const char* nome) { return VarToStr(ValorNota(nome)).trimmed().toUpper(); }

// The CFOP's place kind the invoice admits: inside the state, abroad or outside it.
QString TipoDoLugar(const QString& empresa, const QString& parceiro) {
  // Company SP with partner SP gives DE, SP with EX gives EI and SP with RJ gives FE.
  // btn_cfopClick filters its list by this result while DBEditCFOPExit tests the same kinds in its
  // own conditions, so a change in one must be made in the other.
  if (empresa == parceiro) return QStringLiteral("DE");
  return parceiro == QLatin1String("EX") ? QStringLiteral("EI") : QStringLiteral("FE");
}

// Types of a situation code (0 when unknown).
struct TiposSituacao {
  // A code that is not found leaves these zeros, and VerificaSituacaoDevolucao then takes its
  // untaxed branches: rates and tax values are written as 0.
  int icms = 0, substituicao = 0, reducao = 0, diferimento = 0, ipi = 0, pis = 0;
};

// The query must take the code as its first parameter and return the type in its first column. A
// missing row and a null type both give 0.
int TipoDe(const QString& sql, const QString& codigo) {
  auto q = Consulta(sql);
  q->Params()[0].SetAsString(codigo);
  q->Open();
  return q->IsEmpty() || q->Fields()[0]->IsNull() ? 0 : q->Fields()[0]->AsInteger();
}

// Halves go to the even cent; the noise of binary fractions is dropped first.
double CentavosPar(double valor) {
  // 1.015 * 100 is 101.49999999999999 in binary; rounding at the sixth decimal restores 101.5, and
  // nearbyint, in the default rounding mode, gives 102, hence 1.02. Without that step the result
  // would be 1.01. A half below an odd cent shows the even rule: 1.005 becomes 100.5 and then
  // 1.00.
  const double centavos = std::round(valor * 100 * 1e6) / 1e6;
  return std::nearbyint(centavos) / 100;
}

// A SUFRAMA registration of the invoice valid on `data` (date parts).
bool SuframaValida(double data) {
  // Without a registration number or an expiry date the answer is no. Both dates lose their time
  // of day, so the expiry day itself still counts: 45000 against 45000.75 compares 45000 with
  // 45000.
  if (VarToStr(ValorNota("SUFRAMA")).trimmed().isEmpty()) return false;
  const Variant validade = ValorNota("DATA_VALIDADE_SUFRAMA");
  if (VarIsNull(validade) || VarIsEmpty(validade)) return false;
  return std::floor(validade.AsFloat()) >= std::floor(data);
}

// A null header value becomes 0, so a flag that was never filled in fails the "== 1" tests in the
// recalculation.
double NumeroNota(const char* nome) {
  const Variant v = ValorNota(nome);
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsFloat();
}

}  // namespace

// Creates the controls, then the reform tab, the two queries kept for reuse and finally the
// handlers. DoCreate comes last, when all of them exist. No data is bound here; that is left to
// LigaDados.
TF::TF_NotasEntradaDetalheItemDevolucao(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheItemDevolucao"));
  SetCaption(QStringLiteral("Detalhes Item Entrada - Devolução"));
  SetBounds(0, 0, 660, 500);
  auto* dados = Cria<TPanel>(this, this, "PanelDados", 0, 37, 660, 430);
  dados->SetAlign(alClient);
  Panel1 = Cria<TPanel>(this, dados, "Panel1", 4, 4, 648, 92);
  DBEdit1 = Edita(this, Panel1, "DBEdit1", QStringLiteral("Produto"), 8, 4, 80);
  b_produto = BotaoPesquisa(this, Panel1, "b_produto", DBEdit1, true);
  DBTextProduto = Cria<TDBText>(this, Panel1, "DBTextProduto", 116, 22, 520, 17);
  DBEdit3 = Edita(this, Panel1, "DBEdit3", QStringLiteral("Quantidade"), 8, 46);
  DBEdit2 = Edita(this, Panel1, "DBEdit2", QStringLiteral("Peso"), 108, 46);
  DBEdit2->SetColor(clSilver);
  DBEdit7 = Edita(this, Panel1, "DBEdit7", QStringLiteral("Unidade"), 208, 46, 50);
  DBEdit7->SetColor(clSilver);
  DBEdit7->SetEnabled(false);
  {
    // The unit stays readable on silver: disabled text in the dark grey of the platform's GrayText.
    QPalette p = DBEdit7->Widget()->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6d, 0x6d, 0x6d));
    DBEdit7->Widget()->setPalette(p);
  }
  DBEdit4 = Edita(this, Panel1, "DBEdit4", QStringLiteral("Valor Unitário"), 298, 46, 110);
  DBEditTotal = Edita(this, Panel1, "DBEditTotal", QStringLiteral("Valor Total"), 418, 46, 120);
  // Typing is barred because the total is derived: Valor_Total and RecalculaImpostosDevolucao both
  // write VALOR_TOTAL.
  DBEditTotal->SetReadOnly(true);
  DBEditTotal->SetColor(clMenu);

  GrTributacao = Cria<TGroupBox>(this, dados, "GrTributacao", 4, 100, 648, 326);
  GrTributacao->SetCaption(QStringLiteral("Tributação"));
  DBEdit5 = Edita(this, GrTributacao, "DBEdit5", QStringLiteral("NCM"), 8, 16, 80);
  DBEditCFOP = Edita(this, GrTributacao, "DBEditCFOP", QStringLiteral("CFOP"), 100, 16, 60);
  btn_cfop = BotaoPesquisa(this, GrTributacao, "btn_cfop", DBEditCFOP, false);
  DBTextCFOP = Cria<TDBText>(this, GrTributacao, "DBTextCFOP", 188, 34, 250, 17);
  DBEditSeguro = Edita(this, GrTributacao, "DBEditSeguro", QStringLiteral("Seguro"), 446, 16, 90);
  DBEditFrete = Edita(this, GrTributacao, "DBEditFrete", QStringLiteral("Frete"), 546, 16, 90);
  PageControl2 = Cria<TPageControl>(this, GrTributacao, "PageControl2", 6, 62, 636, 258);
  TabSheet3 = Pagina(this, PageControl2, "TabSheet3", QStringLiteral("ICMS"));
  TabSheet4 = Pagina(this, PageControl2, "TabSheet4", QStringLiteral("ICMS ST"));
  TabSheet5 = Pagina(this, PageControl2, "TabSheet5", QStringLiteral("IPI"));
  TabSheet6 = Pagina(this, PageControl2, "TabSheet6", QStringLiteral("PIS/COFINS"));
  tbsReformaTributaria = Pagina(this, PageControl2, "tbsReformaTributaria", QStringLiteral("IBS/CBS"));

  DBEdtSTributariaICMS = Edita(this, TabSheet3, "DBEdtSTributariaICMS", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  btn_STributaria = BotaoPesquisa(this, TabSheet3, "btn_STributaria", DBEdtSTributariaICMS, false);
  DBTextSituacaoIcms = Cria<TDBText>(this, TabSheet3, "DBTextSituacaoIcms", 86, 22, 530, 17);
  DBEdtAliquotaICMS = Edita(this, TabSheet3, "DBEdtAliquotaICMS", QStringLiteral("Alíquota ICMS"), 8, 46);
  DBEdtBCICMS = Edita(this, TabSheet3, "DBEdtBCICMS", QStringLiteral("Base Cálculo"), 128, 46, 100);
  DBEdtReducaoICMS = Edita(this, TabSheet3, "DBEdtReducaoICMS", QStringLiteral("Redução Base"), 258, 46);
  edtIcmsDiferido = Edita(this, TabSheet3, "edtIcmsDiferido", QStringLiteral("ICMS Diferido %"), 378, 46);
  DBEdtValorICMS = Edita(this, TabSheet3, "DBEdtValorICMS", QStringLiteral("Valor ICMS"), 498, 46, 110);

  DBEdtBCICMSST = Edita(this, TabSheet4, "DBEdtBCICMSST", QStringLiteral("Base Cálculo ST"), 8, 4, 100);
  DBEdtAliquotaICMSST = Edita(this, TabSheet4, "DBEdtAliquotaICMSST", QStringLiteral("Alíquota ST"), 138, 4);
  DBEdtReducaoICMSST = Edita(this, TabSheet4, "DBEdtReducaoICMSST", QStringLiteral("Redução ST"), 258, 4);
  DBEdtValorICMSST = Edita(this, TabSheet4, "DBEdtValorICMSST", QStringLiteral("Valor ICMS ST"), 378, 4, 110);
  // The substitution edits start locked. VerificaSituacaoDevolucao opens them when the ICMS code's
  // type carries tax substitution and locks them again when it does not.
  for (TDBEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST}) {
    e->SetEnabled(false);
    e->SetColor(clMenu);
  }

  DBEditSTributariaIPI = Edita(this, TabSheet5, "DBEditSTributariaIPI", QStringLiteral("Situação Tributária"), 8, 4, 50, 160);
  Btn_STributariaIPI = BotaoPesquisa(this, TabSheet5, "Btn_STributariaIPI", DBEditSTributariaIPI, false);
  DBTextSituacaoIpi = Cria<TDBText>(this, TabSheet5, "DBTextSituacaoIpi", 86, 22, 530, 17);
  DBEdtAliquotaIPI = Edita(this, TabSheet5, "DBEdtAliquotaIPI", QStringLiteral("Alíquota IPI"), 8, 46);
  DBEdtBCIPI = Edita(this, TabSheet5, "DBEdtBCIPI", QStringLiteral("Base Cálculo"), 128, 46, 100);
  DBEdtValorImpostoIPI = Edita(this, TabSheet5, "DBEdtValorImpostoIPI", QStringLiteral("Valor IPI"), 258, 46, 110);

  DBEdit49 = Edita(this, TabSheet6, "DBEdit49", QStringLiteral("Base Crédito"), 8, 0, 50);
  b_base_credito = BotaoPesquisa(this, TabSheet6, "b_base_credito", DBEdit49, false);
  DBText14 = Cria<TDBText>(this, TabSheet6, "DBText14", 86, 18, 530, 17);
  DBEdit50 = Edita(this, TabSheet6, "DBEdit50", QStringLiteral("Tipo Crédito"), 8, 38, 50);
  b_tipo_credito = BotaoPesquisa(this, TabSheet6, "b_tipo_credito", DBEdit50, false);
  DBText15 = Cria<TDBText>(this, TabSheet6, "DBText15", 86, 56, 530, 17);
  DBEdit51 = Edita(this, TabSheet6, "DBEdit51", QStringLiteral("Situação Tributária"), 8, 76, 50, 160);
  b_sit_pis_cofins = BotaoPesquisa(this, TabSheet6, "b_sit_pis_cofins", DBEdit51, false);
  DBTextSituacaoPis = Cria<TDBText>(this, TabSheet6, "DBTextSituacaoPis", 86, 94, 530, 17);
  DBEdit52 = Edita(this, TabSheet6, "DBEdit52", QStringLiteral("Base Cálculo"), 8, 114, 100);
  DBEdit53 = Edita(this, TabSheet6, "DBEdit53", QStringLiteral("Alíquota PIS"), 128, 114, 80);
  DBEdit56 = Edita(this, TabSheet6, "DBEdit56", QStringLiteral("Valor PIS"), 228, 114, 90);
  DBEdit54 = Edita(this, TabSheet6, "DBEdit54", QStringLiteral("Alíquota COFINS"), 338, 114, 80);
  DBEdit57 = Edita(this, TabSheet6, "DBEdit57", QStringLiteral("Valor COFINS"), 458, 114, 90);

  // The lambda reads MainTable at the moment it is called, so the tab follows the table in use
  // then and not the pointer held during construction.
  AbaReforma = new TAbaReformaTributaria(this, tbsReformaTributaria, TTipoItemReforma::Devolucao,
                                         [this] { return static_cast<TDataSet*>(MainTable); },
                                         v_liberado_executar_calculo_reforma, vValidarConfiguracaoReforma);

  // A CFOP may be tied to several bases and types; MIN settles on the lowest of each. An aggregate
  // without GROUP BY returns a row even when nothing matched, so the outer WHERE drops the row
  // where both are null. The left joins let one code come back while the other is null, a case
  // DBEditCFOPExit tests. release() passes the query to a raw pointer, which the destructor
  // deletes.
  Q_BaseCreditoCFOP = Consulta(QStringLiteral(
      "SELECT /*PRG# 7815*/ X.CODIGO_BASE_CREDITO,\n"
      "       (SELECT B.DESCRICAO FROM TAVRO_FIS.BASE_CREDITO_PIS_COFINS B\n"
      "         WHERE B.CODIGO_CREDITO = X.CODIGO_BASE_CREDITO) DESCRICAO_BASE_CREDITO,\n"
      "       X.CODIGO_TIPO_CREDITO,\n"
      "       (SELECT T.DESCRICAO FROM TAVRO_FIS.TIPO_CREDITO_PIS_COFINS T\n"
      "         WHERE T.CODIGO_CREDITO = X.CODIGO_TIPO_CREDITO) DESCRICAO_TIPO_CREDITO\n"
      "  FROM (SELECT MIN(BC.CODIGO_BASE_CREDITO) CODIGO_BASE_CREDITO, MIN(TC.CODIGO_TIPO_CREDITO) CODIGO_TIPO_CREDITO\n"
      "          FROM TAVRO_MAT.NATUREZA_OPERACAO N\n"
      "          LEFT JOIN TAVRO_FIS.BASE_CREDITO_CFOP BC ON BC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
      "          LEFT JOIN TAVRO_FIS.TIPO_CREDITO_CFOP TC ON TC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
      "         WHERE N.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO) X\n"
      " WHERE X.CODIGO_BASE_CREDITO IS NOT NULL OR X.CODIGO_TIPO_CREDITO IS NOT NULL")).release();
  // Of the rows of one tax, the company's when it has any, else those of no company.
  Q_AliquotaPisCofins = Consulta(QStringLiteral(
      "SELECT /*PRG# 8732*/ O.CODIGO_TIPO_IMPOSTO, O.CODIGO_EMPRESA, O.CODIGO_TIPO_TRIBUTACAO\n"
      "  FROM TAVRO_MAT.OBSERVACAO_IMPOSTO O\n"
      " WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :sequencial_natureza_operacao\n"
      "   AND O.CODIGO_TIPO_IMPOSTO IN (3, 4)\n"
      "   AND (EXISTS (SELECT 1 FROM TAVRO_FIN.CLIENTE C\n"
      "                 WHERE C.CODIGO_CLIENTE = :codigo_cliente AND C.CONSUMIDOR_FINAL = 1)\n"
      "        OR EXISTS (SELECT 1 FROM TAVRO_FIS.CLASSIFICACAO_FISCAL CF\n"
      "                    WHERE CF.ID_CLASSIFICACAO_FISCAL = :id_classificacao_fiscal\n"
      "                      AND NVL(CF.ISENCAO_PIS_COFINS, 0) = 0))\n"
      "   AND (O.CODIGO_EMPRESA = :codigo_empresa\n"
      "        OR (O.CODIGO_EMPRESA IS NULL\n"
      "            AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.OBSERVACAO_IMPOSTO P\n"
      "                             WHERE P.SEQUENCIAL_NATUREZA_OPERACAO = O.SEQUENCIAL_NATUREZA_OPERACAO\n"
      "                               AND P.CODIGO_TIPO_IMPOSTO = O.CODIGO_TIPO_IMPOSTO\n"
      "                               AND P.CODIGO_EMPRESA = :codigo_empresa)))\n"
      " ORDER BY O.CODIGO_TIPO_IMPOSTO, O.SEQUENCIAL_OBSERVACAO_IMPOSTO")).release();

  // Lines come from the customer's return: none is added here.
  B_Novo->SetVisible(false);
  B_Novo->SetEnabled(false);
  Novo1->SetVisible(false);
  Novo1->SetEnabled(false);
  ToolBar1->Arrange();

  // Wraps member functions as the edit's events. A null pointer leaves that event untouched, which
  // is how an edit gets only one of the two.
  const auto liga = [this](TDBEdit* e, void (TF::*entra)(TObject*), void (TF::*sai)(TObject*)) {
    if (entra) e->OnEnter = [this, entra](TObject* s) { (this->*entra)(s); };
    if (sai) e->OnExit = [this, sai](TObject* s) { (this->*sai)(s); };
  };
  liga(DBEdit1, nullptr, &TF::DBEdit1Exit);
  liga(DBEdit3, &TF::DBEdit3Enter, &TF::DBEdit3Exit);
  liga(DBEdit2, &TF::DBEdit2Enter, &TF::PesoExit);
  liga(DBEdit7, nullptr, &TF::PesoExit);
  liga(DBEdit4, nullptr, &TF::DBEdit4Exit);
  liga(DBEditCFOP, &TF::DBEditCFOPEnter, &TF::DBEditCFOPExit);
  // The NCM edit shares the CFOP's handlers: leaving it checks the CFOP field again, and a refusal
  // sends the focus to the CFOP edit, not back here.
  liga(DBEdit5, &TF::DBEditCFOPEnter, &TF::DBEditCFOPExit);
  DBEdit5->OnKeyDown = DBEditCFOP->OnKeyDown;  // F3 in the NCM edit opens the CFOP search too
  liga(DBEditSeguro, &TF::TextoEnter, &TF::SeguroFreteExit);
  liga(DBEditFrete, &TF::TextoEnter, &TF::SeguroFreteExit);
  liga(DBEdtSTributariaICMS, &TF::DBEdtSTributariaICMSEnter, &TF::DBEdtSTributariaICMSExit);
  liga(DBEdtAliquotaICMS, &TF::DBEdtAliquotaICMSEnter, &TF::DBEdtAliquotaICMSExit);
  liga(DBEdtReducaoICMS, &TF::DBEdtReducaoICMSEnter, &TF::DBEdtReducaoICMSExit);
  liga(DBEdtBCICMS, &TF::DBEdtBCICMSEnter, nullptr);
  // No enter handler keeps an old percentage, so leaving this edit recalculates whether or not the
  // value changed.
  liga(edtIcmsDiferido, nullptr, &TF::edtIcmsDiferidoExit);
  liga(DBEdtReducaoICMSST, &TF::TextoEnter, &TF::IcmsStExit);
  liga(DBEdtAliquotaICMSST, &TF::TextoEnter, &TF::IcmsStExit);
  liga(DBEditSTributariaIPI, &TF::DBEditSTributariaIPIEnter, &TF::DBEditSTributariaIPIExit);
  liga(DBEdtAliquotaIPI, &TF::TextoEnter, &TF::DBEdtAliquotaIPIExit);
  liga(DBEdit49, nullptr, &TF::DBEdit49Exit);
  liga(DBEdit50, nullptr, &TF::DBEdit50Exit);
  liga(DBEdit51, nullptr, &TF::DBEdit51Exit);
  liga(DBEdit53, nullptr, &TF::AliquotaPisCofinsExit);
  liga(DBEdit54, nullptr, &TF::AliquotaPisCofinsExit);
  b_produto->OnClick = [this](TObject* s) { b_produtoClick(s); };
  btn_cfop->OnClick = [this](TObject* s) { btn_cfopClick(s); };
  btn_STributaria->OnClick = [this](TObject* s) { btn_STributariaClick(s); };
  Btn_STributariaIPI->OnClick = [this](TObject* s) { Btn_STributariaIPIClick(s); };
  b_base_credito->OnClick = [this](TObject* s) { b_base_creditoClick(s); };
  b_tipo_credito->OnClick = [this](TObject* s) { b_tipo_creditoClick(s); };
  b_sit_pis_cofins->OnClick = [this](TObject* s) { b_sit_pis_cofinsClick(s); };
  FirstTabField = DBEdit3;
  DoCreate();
}

TF::~TF_NotasEntradaDetalheItemDevolucao() {
  // These three are held by raw pointers and are freed here.
  delete AbaReforma;
  delete Q_BaseCreditoCFOP;
  delete Q_AliquotaPisCofins;
}

void TF::LigaDados(TDataSource* ds) {
  // The handlers name these same fields in their own code, so binding an edit to another field
  // also means changing the handlers that read it. TextoEnter is the exception: it asks the edit
  // for its field name.
  Liga(ds, {{DBEdit1, "CODIGO_PRODUTO"},
            {DBTextProduto, "DESCRICAO_PRODUTO"},
            {DBEdit3, "QUANTIDADE"},
            {DBEdit2, "PESO"},
            {DBEdit7, "CODIGO_UNIDADE_MEDIDA"},
            {DBEdit4, "VALOR_UNITARIO"},
            {DBEditTotal, "VALOR_TOTAL"},
            {DBEdit5, "NCM"},
            {DBEditCFOP, "CODIGO_NATUREZA_OPERACAO"},
            {DBTextCFOP, "DESCRICAO_NATUREZA_OPERACAO"},
            {DBEditSeguro, "VALOR_SEGURO"},
            {DBEditFrete, "VALOR_FRETE"},
            {DBEdtSTributariaICMS, "SITUACAO_TRIBUTARIA_ICMS"},
            {DBTextSituacaoIcms, "DESCRICAO_SITUACAO_TRIBUTARIA"},
            {DBEdtAliquotaICMS, "ALIQUOTA_ICMS_NFE"},
            {DBEdtBCICMS, "BASE_CALCULO_ICMS"},
            {DBEdtReducaoICMS, "REDUCAO_BASE_ICMS"},
            {edtIcmsDiferido, "ICMS_DIFERIDO"},
            {DBEdtValorICMS, "VALOR_ICMS_NFE"},
            {DBEdtBCICMSST, "BASE_CALCULO_ICMS_ST"},
            {DBEdtAliquotaICMSST, "ALIQUOTA_ICMS_ST"},
            {DBEdtReducaoICMSST, "ALIQUOTA_REDUCAO_ICMS_ST"},
            {DBEdtValorICMSST, "VALOR_ICMS_ST"},
            {DBEditSTributariaIPI, "SITUACAO_TRIBUTARIA_IPI"},
            {DBTextSituacaoIpi, "DESCRICAO_SITUACAO_IPI"},
            {DBEdtAliquotaIPI, "ALIQUOTA_IPI_NFE"},
            {DBEdtBCIPI, "BASE_CALCULO_IPI"},
            {DBEdtValorImpostoIPI, "VALOR_IPI_NFE"},
            {DBEdit49, "CODIGO_BASE_CREDITO"},
            {DBText14, "DESCRICAO_BASE_CREDITO"},
            {DBEdit50, "CODIGO_TIPO_CREDITO"},
            {DBText15, "DESCRICAO_TIPO_CREDITO"},
            {DBEdit51, "SITUACAO_TRIBUTARIA_PIS"},
            {DBTextSituacaoPis, "DESCRICAO_SITUACAO_PIS"},
            {DBEdit52, "BASE_CALCULO_PIS"},
            {DBEdit53, "ALIQUOTA_PERCENTUAL_PIS"},
            {DBEdit56, "VALOR_PIS_NFE"},
            {DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS"},
            {DBEdit57, "VALOR_COFINS_NFE"}});
  AbaReforma->LigaDados(ds);
}

// Gives null when no table is set or the row lacks the field. Callers that dereference the result
// at once, such as Valor_Total with VALOR_TOTAL, rely on the query having that column.
TField* TF::Campo(const char* nome) const {
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

double TF::Numero(const char* nome) const { return abas::NumeroDe(MainTable, nome); }

QString TF::Texto(const char* nome) const { return abas::TextoDe(MainTable, nome); }

// Has to run before Define writes to the row, since a dataset accepts values only while it is
// being edited. A row already in edit is left alone, and with no table nothing happens.
void TF::PoeEmEdicao() {
  if (MainTable && !EmEdicao(MainTable)) MainTable->Edit();
}

namespace {

// A field the row does not have is skipped in silence, so a misspelt name raises no error and
// simply stores nothing.
void Define(TQuery* linha, const char* nome, const Variant& v) {
  if (TField* f = linha->FindField(QString::fromLatin1(nome))) f->SetValue(v);
}

}  // namespace

// ---------------------------------------------------------------- show

void TF::FormShow(TObject* Sender) {
  // Works like a try/finally: MostraLinha's exception is kept, the reform's steps run, and only
  // then is it thrown again. The calculation switch is false while the row is being prepared and
  // returns to true even if that failed.
  TF_DetailGrid5::FormShow(Sender);
  PageControl2->SetActivePageIndex(0);
  // Return lines are computed like the others: the reform's switches, rules and tab.
  v_liberado_executar_calculo_reforma = false;
  vValidarConfiguracaoReforma = true;
  std::exception_ptr falha;
  try {
    MostraLinha();
  } catch (...) {
    falha = std::current_exception();
  }
  // Runs whatever the steps above did.
  v_liberado_executar_calculo_reforma = true;
  const TField* emissao = Campo("DATA_EMISSAO");
  // Comes before the tab is shown. A null issue date is passed as day 0, and without the invoice
  // form the return indicator is passed as 0.
  ValidaRegrasReformaTributaria(Texto("UF_EMPRESA"), Texto("ID_CIDADE_EMPRESA"), Texto("ID_CNAE_EMPRESA"),
                                Texto("ID_CLASSIFICACAO_FISCAL"),
                                TDateTime(emissao && !emissao->IsNull() ? emissao->AsFloat() : 0),
                                Texto("ENTIDADE_FORNECEDOR"), F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->v_devolucao : 0);
  AbaReforma->Mostra();
  if (falha) std::rethrow_exception(falha);
}

// Prepares the row for display: edit rights, the reference values for later comparisons, the
// situation's locks and finally the code checks. The reference values must be loaded first,
// because the checks at the end compare against them.
void TF::MostraLinha() {
  // 2
  const bool autorizado = F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->usuario_autorizado_alterar_notas();
  // The right to alter invoices sets read-only and colour together for quantity, weight and price.
  for (TDBEdit* e : {DBEdit3, DBEdit2, DBEdit4}) {
    e->SetReadOnly(!autorizado);
    e->SetColor(autorizado ? clWindow : clMenu);
  }
  // 3, 4, 5
  base_Old = base_New = Numero("BASE_CALCULO_ICMS");
  // Old and new start equal, as they do for the situation codes below, so the exit handlers called
  // at the end of this method find no change in the ICMS and IPI codes and skip their
  // recalculation.
  aliq_Old = aliq_New = Numero("ALIQUOTA_ICMS_NFE");
  aliq_red_Old = Numero("REDUCAO_BASE_ICMS");
  sit_trib_Old = sit_trib_New = Texto("SITUACAO_TRIBUTARIA_ICMS");
  // The IPI code's too, so that opening a line recomputes nothing.
  sit_trib_IPI_Old = sit_trib_IPI_New = Texto("SITUACAO_TRIBUTARIA_IPI");
  PageControl2->SetActivePage(TabSheet3);
  // Kept for RecalculaImpostosDevolucao, which reads this member to choose the list price rule;
  // Valor_Total looks the business up by itself.
  ramoAtividade = RamoAtividadeEmpresa(Inteiro(EmpresaAtual()));
  // 6, 7: the top panel stays locked whatever the right (its colours tell it).
  VerificaComCodigos();
  // Taken before the panel is disabled and put back afterwards, so the colours chosen from the
  // user's right survive whatever HabilitaControles paints.
  const TColor cores[] = {DBEdit3->Color(), DBEdit2->Color(), DBEdit4->Color()};
  HabilitaControles(Panel1, false);
  DBEdit3->SetColor(cores[0]);
  DBEdit2->SetColor(cores[1]);
  DBEdit4->SetColor(cores[2]);
  // 8: a refused or empty code ends the show here; the editor still opens.
  try {
    // The order decides what gets refreshed: an empty IPI code aborts, and the PIS/COFINS check
    // after it is not reached. EAbort is swallowed because it only means stop; other exceptions go
    // on to FormShow.
    DBEdtSTributariaICMSExit(DBEdtSTributariaICMS);
    DBEditSTributariaIPIExit(DBEditSTributariaIPI);
    DBEdit51Exit(DBEdit51);
  } catch (const EAbort&) {
  }
}

void TF::prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes) {
  AbaReforma->prc_liberadoIBSCBS(Sender, pSetFocus, pRealizaValidacoes);
}

// ---------------------------------------------------------------- values

void TF::Valor_Total() {
  // Acts only on a row in dsEdit, so passing through the edits of a row being browsed writes
  // nothing.
  if (!MainTable || MainTable->State() != dsEdit) return;
  const QString ramo = RamoAtividadeEmpresa(Inteiro(EmpresaAtual()));
  const double quantidade = Numero("QUANTIDADE"), unitario = Numero("VALOR_UNITARIO"), peso = Numero("PESO");
  double total = quantidade * unitario;
  // In this business a KG line with a weight is priced by the kilo: 10 units weighing 250 at 12.00
  // give 3000.00, not 120.00. With a weight of 0 the quantity is used.
  if (ramo == QLatin1String("FRIG") && Texto("CODIGO_UNIDADE_MEDIDA") == QLatin1String("KG") && peso > 0)
    total = unitario * peso;
  Campo("VALOR_TOTAL")->SetAsFloat(CentavosPar(total));
}

// Recomputes the line from its price, quantity, rates and discounts. The flags choose which taxes
// are stored, but the ICMS base and value are worked out in any case, since PIS and COFINS start
// from them. The steps depend on one another: substitution needs the IPI just stored, and the IPI
// needs the rate cleared in step 3.
void TF::RecalculaImpostosDevolucao(bool icms, bool icmsSt, bool ipi, bool pis, bool cofins) {
  PoeEmEdicao();
  TQuery* l = MainTable;
  // Reads the row afresh on each call, so a value stored by `define` is seen by the lines after
  // it. Several steps below count on that.
  const auto n = [this](const char* c) { return Numero(c); };
  const auto define = [l](const char* c, double v) { Define(l, c, v); };
  // 1
  const double q = Texto("CODIGO_UNIDADE_MEDIDA") == QLatin1String("KG") && n("PESO") > 0 ? n("PESO") : n("QUANTIDADE");
  // Here a KG line with a weight is priced by weight in whatever business, while Valor_Total also
  // asks for FRIG.
  define("VALOR_TOTAL", n("VALOR_UNITARIO") * q);
  const bool orgaoPublico = Inteiro(Campo("VENDA_ORGAO_PUBLICO") ? Campo("VENDA_ORGAO_PUBLICO")->Value() : Null()) == 1;
  // Percentages become fractions: a 5% discount is 0.05.
  const double promocional = n("DESCONTO_PROMOCIONAL") / 100, concedido = n("DESCONTO_CONCEDIDO") / 100;
  const double seguro = n("VALOR_SEGURO");
  // 2
  double s = n("VALOR_TOTAL");
  if (!orgaoPublico && n("ALIQUOTA_ICMS_NFE") > 0 && n("REDUCAO_BASE_ICMS") > 0)
    s = n("VALOR_TOTAL") * (1 - n("REDUCAO_BASE_ICMS") / 100);
  // The discount applies to the already reduced total, and insurance enters afterwards, untouched
  // by either. A total of 1000 with a 20% reduction, 5% discount and 10 of insurance goes 800,
  // 760, 770.
  s = s - s * promocional;
  s = s + seguro;
  // 3
  const bool suframaNaVenda = SuframaValida(n("DATA_EMISSAO"));
  const bool suframaNaNota = SuframaValida(NumeroNota("DATA_EMISSAO"));
  const int tipoIpi = int(n("CODIGO_TIPO_TRIBUTACAO_IPI"));
  // The rate is cleared before the branches below read it, so the IPI they compute is 0 as well.
  if (ipi && !suframaNaVenda && tipoIpi != 1) {
    define("VALOR_IPI_NFE", 0);
    define("ALIQUOTA_IPI_NFE", 0);
  }
  double b = 0, baseIpi = 0, valorIpi = 0, r = 0, valorIcms = 0, d = 0;
  // In this branch r and valorIcms stay 0. For a public body with a positive rate, step 6
  // therefore stores an ICMS rate and value of 0.
  if (n("ALIQUOTA_ICMS_NFE") == 0 || orgaoPublico) {
    // 4
    b = s;
    // PIS and COFINS are both taken from s, not one after the other: 1000 with 1.65% and 7.6%
    // leaves 907.50.
    if (NumeroNota("BENEFICIO_PIS_COFINS") == 1)
      b = s - s * n("ALIQUOTA_PERCENTUAL_PIS") / 100 - s * n("ALIQUOTA_PERCENTUAL_COFINS") / 100;
    // Changes the base only for a public body, as the other way into this branch is a rate of 0.
    // With 12%, 907.50 becomes 798.60.
    if (suframaNaNota) b = b - b * n("ALIQUOTA_ICMS_NFE") / 100;
    baseIpi = b;
    valorIpi = n("ALIQUOTA_IPI_NFE") / 100 * baseIpi;
  } else {
    // 5
    r = n("ALIQUOTA_ICMS_NFE");
    b = s;
    baseIpi = s;
    valorIpi = n("ALIQUOTA_IPI_NFE") / 100 * baseIpi;
    // The general case: a base of 770 at 12% gives 92.40. The two businesses tested next replace
    // the base, the IPI and this value.
    valorIcms = r / 100 * s;
    if (ramoAtividade == QLatin1String("FRIG") || ramoAtividade == QLatin1String("SOAP")) {
      const double unitario = n("VALOR_UNITARIO"), pauta = n("VALOR_UNITARIO_PAUTA");
      // The price net of both discounts is compared with the list price, and the higher one makes
      // the ICMS base. A price of 10 with a 5% discount is 9.50: against a list price of 9 it is
      // used, against 11 the list price is.
      const double liquido = unitario * (1 - promocional) * (1 - concedido);
      double g = 0;
      if (liquido >= pauta) {
        g = unitario * q * (1 - promocional) * (1 - concedido) + seguro;
        baseIpi = g;
        define("MODALIDADE_ICMS", 3);
      } else {
        baseIpi = unitario * q * (1 - promocional) * (1 - concedido);  // the list price leaves insurance out of IPI
        // With 10 units, a list price of 11 and no insurance, g is 110, while the IPI base above
        // stays at 95 from the net price of 9.50.
        g = pauta * q + seguro;
        define("MODALIDADE_ICMS", 1);
      }
      valorIpi = n("ALIQUOTA_IPI_NFE") / 100 * baseIpi;
      const double agregado = n("AGREGAR_IPI_ICMS") == 1 ? valorIpi : 0;
      // The reduction is worked out on g, which starts again from the price, so the one already
      // applied to s is not counted twice. IPI is added whole, outside the reduction. With g 110,
      // 20% reduction and no IPI added, d is 22, b is 88 and ICMS at 12% is 10.56.
      d = n("REDUCAO_BASE_ICMS") * g / 100;
      b = g + agregado - d;
      valorIcms = r / 100 * b;
    }
  }
  // 6
  const int tipoIcms = int(n("CODIGO_TIPO_TRIBUTACAO_ICMS"));
  if (icms) {
    define("ALIQUOTA_ICMS_NFE", r);
    define("BASE_CALCULO_ICMS", b);
    define("VALOR_ICMS_NFE", tipoIcms == 1 ? valorIcms : 0);
    // Reads back the value stored by the line above and takes off the deferred part: 10.56 with
    // 50% deferred becomes 5.28. As that line writes a fresh value each time, repeated runs do not
    // compound the deferral.
    define("VALOR_ICMS_NFE", n("VALOR_ICMS_NFE") * (1 - n("ICMS_DIFERIDO") / 100));
    define("BASE_ICMS_ISENTAS_OUTRAS", b);
    // d is above 0 only under the list price rule with a reduction; otherwise BASE_REDUCAO keeps
    // what it had.
    if (!orgaoPublico && d > 0) define("BASE_REDUCAO", d);
    define("VALOR_DESCONTO_ICMS_ISENTO",
           tipoIcms == 2 ? n("ALIQUOTA_DESCONTO_ICMS_ISENTO") * n("BASE_ICMS_ISENTAS_OUTRAS") / 100 : 0);
  }
  // 7
  if (ipi && !suframaNaNota) {
    // The value is written only for type 1, the base for any type. A registration valid on the
    // invoice's date leaves both fields as they were.
    if (tipoIpi == 1) define("VALOR_IPI_NFE", valorIpi);
    define("BASE_CALCULO_IPI", baseIpi);
  }
  // 8
  if (icmsSt && n("SUBSTITUICAO_TRIBUTARIA") == 1) {
    // Starts from the discounted price even where the list price made the ICMS base. It must
    // follow step 7, because the IPI stored there is part of t.
    const double g = n("VALOR_UNITARIO") * q * (1 - promocional) * (1 - concedido) + seguro;
    const double t = g + n("VALOR_FRETE") + n("VALOR_IPI_NFE");
    // Margin, reduction and annulment multiply one after the other. With g 1000, freight 50 and
    // IPI 50, t is 1100; a 40% margin and no other percentages give a base of 1540.
    const double baseSt = (1 + n("MARGEM_LUCRO") / 100) * t * (1 - n("ALIQUOTA_REDUCAO_ICMS_ST") / 100) *
                          (1 - n("ANULACAO_PROPORCIONAL") / 100);
    // When the base or the rate is not above 0, nothing is written and both fields keep their
    // earlier values.
    if (baseSt > 0 && n("ALIQUOTA_ICMS_ST") > 0) {
      define("BASE_CALCULO_ICMS_ST", baseSt);
      // The line's own ICMS, on g after the same reduction, is subtracted from the substitution
      // tax. Base 1540 at 18% is 277.20; less 12% of 1000 leaves 157.20.
      define("VALOR_ICMS_ST", n("ALIQUOTA_ICMS_ST") / 100 * baseSt -
                                  n("ALIQUOTA_ICMS_NFE") / 100 * (g - g * n("ALIQUOTA_REDUCAO_ICMS_ST") / 100));
    }
  }
  // 9
  if (!pis && !cofins) return;
  // The query only decides which of the two taxes apply; the rates come from the row. A tax with
  // no row returned keeps its stored base and value. Closing first is needed so that the new
  // parameters take effect.
  TQuery& a = *Q_AliquotaPisCofins;
  a.Close();
  a.ParamByName(QStringLiteral("sequencial_natureza_operacao")).SetAsString(Texto("CODIGO_NATUREZA_OPERACAO"));
  a.ParamByName(QStringLiteral("codigo_empresa")).SetValue(EmpresaAtual());
  a.ParamByName(QStringLiteral("codigo_cliente")).SetValue(ValorNota("CODIGO_CLIENTE"));
  a.ParamByName(QStringLiteral("id_classificacao_fiscal")).SetValue(Campo("ID_CLASSIFICACAO_FISCAL")->Value());
  a.Open();
  // Type 3 rows drive PIS and type 4 rows COFINS. Several rows for one tax repeat the same write
  // with the same result.
  for (a.First(); !a.Eof(); a.Next()) {
    const bool doPis = a.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"))->AsInteger() == 3;
    if (doPis ? !pis : !cofins) continue;
    // The ICMS deducted is the full amount, before deferral: b 88 less 10.56 gives 77.44. In the
    // branch without ICMS valorIcms is 0 and the flag changes nothing.
    const double base = NumeroNota(doPis ? "DEDUZ_ICMS_PIS" : "DEDUZ_ICMS_COFINS") == 1 ? b - valorIcms : b;
    define(doPis ? "BASE_CALCULO_PIS" : "BASE_CALCULO_COFINS", base);
    define(doPis ? "VALOR_PIS_NFE" : "VALOR_COFINS_NFE",
           base * n(doPis ? "ALIQUOTA_PERCENTUAL_PIS" : "ALIQUOTA_PERCENTUAL_COFINS") / 100);
  }
}

// ---------------------------------------------------------------- situation

void TF::VerificaComCodigos(bool pisPorCofins) {
  // Takes the codes from the row as it stands, so a code just typed must already be in its field.
  // Atualiza is passed as true, which makes the IPI and PIS/COFINS amounts be written along with
  // the locks.
  VerificaSituacaoDevolucao(Texto("SITUACAO_TRIBUTARIA_ICMS"), Texto("SITUACAO_TRIBUTARIA_IPI"),
                            Texto("SITUACAO_TRIBUTARIA_PIS"),
                            Texto(pisPorCofins ? "SITUACAO_TRIBUTARIA_PIS" : "SITUACAO_TRIBUTARIA_COFINS"), true);
}

// Turns the codes into tax types, then opens or locks the edits and clears what each type does not
// admit. It puts the row in edit. The amounts it writes are plain percentages of VALOR_TOTAL; a
// recalculation run afterwards replaces those it covers with its discounted bases.
void TF::VerificaSituacaoDevolucao(const QString& icms, const QString& ipi, const QString& pis, const QString&,
                                   bool Atualiza) {
  // 1: the COFINS code's type takes no part.
  TiposSituacao t;
  {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 8732*/ NVL(codigo_tipo_tributacao, 0), NVL(substituicao_tributaria, 0),\n"
        "       NVL(codigo_tipo_reducao, 0), NVL(diferimento, 0)\n"
        "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA WHERE codigo_situacao_tributaria = :cst"));
    q->Params()[0].SetAsString(icms);
    q->Open();
    if (!q->IsEmpty()) {
      t.icms = q->Fields()[0]->AsInteger();
      t.substituicao = q->Fields()[1]->AsInteger();
      t.reducao = q->Fields()[2]->AsInteger();
      t.diferimento = q->Fields()[3]->AsInteger();
    }
  }
  t.ipi = TipoDe(QStringLiteral("SELECT /*PRG# 8732*/ codigo_tipo_tributacao FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI "
                                "WHERE codigo_situacao_ipi = :cst"),
                 ipi);
  t.pis = TipoDe(QStringLiteral("SELECT /*PRG# 8732*/ codigo_tipo_tributacao FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                "WHERE codigo_situacao_pis_cofins = :cst"),
                 pis);
  PoeEmEdicao();
  TQuery* l = MainTable;
  // 2, 3
  Define(l, "CODIGO_TIPO_TRIBUTACAO_ICMS", t.icms);
  HabilitaCampoDiferimento(Texto("SITUACAO_TRIBUTARIA_ICMS"), edtIcmsDiferido, t.diferimento);
  // 4
  if (t.icms == 1) {
    // A taxed code without reduction also loses its stored percentage; left in place, it would
    // still lower the base in the recalculation although the edit is locked.
    Trava(DBEdtReducaoICMS, t.reducao != 0);
    if (t.reducao == 0) Define(l, "REDUCAO_BASE_ICMS", 0);
    Trava(DBEdtBCICMS, true);
  } else {
    Trava(DBEdtReducaoICMS, false);
    // The zero rate matters beyond the display: it sends RecalculaImpostosDevolucao into its
    // branch without ICMS.
    for (const char* c : {"ALIQUOTA_ICMS_NFE", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE"}) Define(l, c, 0);
  }
  // 5
  for (TDBEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST}) Trava(e, t.substituicao == 1);
  if (t.substituicao == 1) {
    // This flag is what lets step 8 of the recalculation compute substitution; clearing it in the
    // other branch switches that step off.
    Define(l, "SUBSTITUICAO_TRIBUTARIA", 1);
  } else {
    for (const char* c : {"BASE_CALCULO_ICMS_ST", "SUBSTITUICAO_TRIBUTARIA", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST",
                          "VALOR_ICMS_ST"})
      Define(l, c, 0);
  }
  // 6
  const double total = Numero("VALOR_TOTAL");
  // Outside the Atualiza test, so a type other than 1 loses its rate even when the amounts are not
  // to be touched.
  if (t.ipi != 1) Define(l, "ALIQUOTA_IPI_NFE", 0);
  if (Atualiza) {
    // Uses the total without discounts or insurance: 1000 at 5% gives 50.
    Define(l, "BASE_CALCULO_IPI", total);
    Define(l, "VALOR_IPI_NFE", t.ipi == 1 ? Numero("ALIQUOTA_IPI_NFE") * total / 100 : 0);
  }
  // 7
  if (!Atualiza) return;
  Define(l, "BASE_CALCULO_PIS", total);
  // Types 1 and 3 keep their rates and get values from them. For the rest, rates and values go to
  // 0 while the PIS base stays at the total.
  if (t.pis == 1 || t.pis == 3) {
    Define(l, "VALOR_PIS_NFE", Numero("ALIQUOTA_PERCENTUAL_PIS") * total / 100);
    Define(l, "VALOR_COFINS_NFE", Numero("ALIQUOTA_PERCENTUAL_COFINS") * total / 100);
  } else {
    for (const char* c : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
      Define(l, c, 0);
  }
}

// ---------------------------------------------------------------- product, quantity, weight, price

void TF::DBEdit1Exit(TObject*) {
  // An empty code, a "0" or a row not in edit is accepted without a lookup.
  const QString codigo = Texto("CODIGO_PRODUTO").trimmed();
  if (codigo.isEmpty() || codigo == QLatin1String("0") || !EmEdicao(MainTable)) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_ALMOXARIFADO\n"
      "  FROM TAVRO_VEN.PRODUTO WHERE CODIGO_PRODUTO = :codigo"));
  q->Params()[0].SetAsString(codigo);
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg(QStringLiteral("Produto inexistente !"), mtError, mbOK);
    // The unknown code is removed from the row before the focus returns, and Abort keeps the old
    // product's data from being replaced below.
    Campo("CODIGO_PRODUTO")->Clear();
    Foca(DBEdit1);
    Abort();
  }
  // The typed code brings the product's internal sequence, description and warehouse, so the three
  // stay consistent with it.
  Define(MainTable, "SEQUENCIAL_PRODUTO", q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO"))->Value());
  Define(MainTable, "DESCRICAO_PRODUTO", q->FieldByName(QStringLiteral("DESCRICAO"))->Value());
  Define(MainTable, "CODIGO_ALMOXARIFADO", q->FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO"))->Value());
}

void TF::b_produtoClick(TObject*) {
  // The focus goes to the edit first, so that leaving it later runs DBEdit1Exit on the code chosen
  // in the search.
  Foca(DBEdit1);
  Escolhido(MainTable, DBEdit1,
            Pesquisa(QStringLiteral("SELECT /*PRG #7815*/ descricao \"Descrição\", Codigo_Produto \"Código\" "
                                    "FROM TAVRO_VEN.Produto"),
                     2, 2));
}

// The reference for DBEdit3Exit; without it the exit would compare with the quantity of an earlier
// visit.
void TF::DBEdit3Enter(TObject*) { qtde_Old = Texto("QUANTIDADE"); }

void TF::DBEdit3Exit(TObject*) {
  // The total is refreshed on each exit, before the comparison; the taxes follow only when the
  // quantity's text differs from the one on entry.
  Valor_Total();
  qtde_New = Texto("QUANTIDADE");
  if (qtde_New != qtde_Old) RecalculaTodos();
}

void TF::DBEdit2Enter(TObject*) { peso_Old = Texto("PESO"); }

void TF::PesoExit(TObject*) {
  Valor_Total();
  peso_New = Texto("PESO");
  if (peso_New != peso_Old) RecalculaTodos();
}

void TF::DBEdit4Exit(TObject*) { Valor_Total(); }

// ---------------------------------------------------------------- CFOP

void TF::DBEditCFOPEnter(TObject*) { CFOP_Old = CfopNumero(Texto("CODIGO_NATUREZA_OPERACAO")); }

// Checks the CFOP in order: accepted for entry, existing, right for the partner's state, and with
// its credit codes configured. A failure aborts at once, so later fields are not filled from a
// refused code. An empty CFOP skips all this and goes straight to the situation codes.
void TF::DBEditCFOPExit(TObject*) {
  const QString cfop = Texto("CODIGO_NATUREZA_OPERACAO").trimmed();
  if (!cfop.isEmpty()) {
    // 2
    if (!ValidaCFOPEntrada(CfopNumero(cfop))) {
      Foca(DBEditCFOP);
      PoeEmEdicao();
      // The old description is erased, otherwise it would remain beside a code that was refused.
      Define(MainTable, "DESCRICAO_NATUREZA_OPERACAO", Null());
      Abort();
    }
    // 3
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 8732*/ TIPO_NATUREZA, NOME FROM TAVRO_MAT.NATUREZA_OPERACAO\n"
        " WHERE CODIGO_NATUREZA_OPERACAO = :cfop"));
    q->Params()[0].SetAsString(cfop);
    q->Open();
    if (q->IsEmpty()) {
      MessageDlg(QStringLiteral("CFOP inexistente !"), mtError, mbOK);
      Foca(DBEditCFOP);
      Abort();
    }
    // 4: a freight invoice takes any nature.
    if (Inteiro(ValorNota("EH_FRETE")) == 0) {
      // The nature's kind must match the two states: SP and SP ask for DE, a partner in EX for EI,
      // SP and RJ for FE. One message at most is set, then shown once below.
      const QString tipo = q->FieldByName(QStringLiteral("TIPO_NATUREZA"))->AsString().trimmed();
      const QString empresa = UfEmpresa(MainTable);
      const QString parceiro = Uf("UF_CLIENTE_FORNECEDOR");
      QString erro;
      if (empresa == parceiro && tipo != QLatin1String("DE"))
        erro = QStringLiteral("Não pode utilizar este CFOP, pois não é de Dentro do Estado!");
      else if (parceiro == QLatin1String("EX") && tipo != QLatin1String("EI"))
        erro = QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !");
      else if (empresa != parceiro && tipo != QLatin1String("FE") && parceiro != QLatin1String("EX"))
        erro = QStringLiteral("Não pode utilizar este CFOP, pois não é Fora do Estado!");
      if (!erro.isEmpty()) {
        MessageDlg(erro, mtError, mbOK);
        Foca(DBEditCFOP);
        Abort();
      }
    }
    // 5
    PoeEmEdicao();
    Define(MainTable, "DESCRICAO_NATUREZA_OPERACAO", q->FieldByName(QStringLiteral("NOME"))->Value());
    // 6
    TQuery& c = *Q_BaseCreditoCFOP;
    c.Close();
    c.Params()[0].SetAsString(cfop);
    c.Open();
    const auto credito = [&c](const char* coluna) { return c.FieldByName(QString::fromLatin1(coluna))->Value(); };
    // IsEmpty is tested first, so the columns are not read when there is no row. Both codes are
    // required: with only one configured, all four credit fields are cleared and the exit stops.
    if (c.IsEmpty() || VarIsNull(credito("CODIGO_BASE_CREDITO")) || VarIsNull(credito("CODIGO_TIPO_CREDITO"))) {
      for (const char* n : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
        Define(MainTable, n, Null());
      MessageDlg(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza "
                                "de Operação, para o CFOP ") +
                     cfop + QStringLiteral("! Por favor, verifique!"),
                 mtError, mbOK);
      Abort();
    }
    // 7: the same CFOP keeps what the user chose.
    const bool outro = CfopNumero(cfop) != CFOP_Old;
    // CFOP_Old was taken on entering the edit. A different CFOP overwrites the credit codes; the
    // same one only fills those left blank, base and type being judged separately.
    if (outro || Vazio(Campo("CODIGO_BASE_CREDITO"))) {
      Define(MainTable, "CODIGO_BASE_CREDITO", credito("CODIGO_BASE_CREDITO"));
      Define(MainTable, "DESCRICAO_BASE_CREDITO", credito("DESCRICAO_BASE_CREDITO"));
    }
    if (outro || Vazio(Campo("CODIGO_TIPO_CREDITO"))) {
      Define(MainTable, "CODIGO_TIPO_CREDITO", credito("CODIGO_TIPO_CREDITO"));
      Define(MainTable, "DESCRICAO_TIPO_CREDITO", credito("DESCRICAO_TIPO_CREDITO"));
    }
  }
  // 8
  DBEdtSTributariaICMSExit(DBEdtSTributariaICMS);
  // The situation codes are checked again even when the CFOP did not change, ICMS first, then IPI,
  // then PIS/COFINS. The first that aborts keeps the rest from running.
  DBEditSTributariaIPIExit(DBEditSTributariaIPI);
  DBEdit51Exit(DBEdit51);
}

void TF::btn_cfopClick(TObject*) {
  Foca(DBEditCFOP);
  QString sql = QStringLiteral(
      "SELECT /*PRG# 7815*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n"
      "  FROM TAVRO_MAT.NATUREZA_OPERACAO\n");
  // The kind comes from the fixed set, never from typed text.
  if (Inteiro(ValorNota("EH_FRETE")) != 1) {
    const QString empresa = UfEmpresa(MainTable);
    sql += QStringLiteral(" WHERE TIPO_NATUREZA = '") + TipoDoLugar(empresa, Uf("UF_CLIENTE_FORNECEDOR")) +
           QStringLiteral("'\n");
  }
  sql += QStringLiteral(" ORDER BY NOME");
  Escolhido(MainTable, DBEditCFOP, Pesquisa(sql));
}

// ---------------------------------------------------------------- insurance, freight, ICMS, ST, IPI

void TF::TextoEnter(TObject* Sender) {
  if (auto* e = dynamic_cast<TDBEdit*>(Sender)) {
    // The edit's own bound field is read, which lets one handler serve all these edits. The
    // temporary byte array lives until the call ends, so the pointer passed is valid.
    const QString valor = Texto(e->DataField().toLatin1().constData());
    if (e == DBEditSeguro) valor_seguro_Old = valor;
    else if (e == DBEditFrete) valor_frete_Old = valor;
    else if (e == DBEdtAliquotaICMSST) aliq_icms_st_Old = valor;
    else if (e == DBEdtReducaoICMSST) aliq_red_icms_st_Old = valor;
    else if (e == DBEdtAliquotaIPI) aliq_IPI_Old = valor;
  }
}

void TF::SeguroFreteExit(TObject* Sender) {
  // Any sender other than the insurance edit is treated as freight. The reference then stores the
  // new text in the member that belongs to that edit.
  const bool seguro = Sender == DBEditSeguro;
  QString& novo = seguro ? valor_seguro_New : valor_frete_New;
  novo = Texto(seguro ? "VALOR_SEGURO" : "VALOR_FRETE");
  if (novo != (seguro ? valor_seguro_Old : valor_frete_Old)) RecalculaTodos();
}

void TF::DBEdtSTributariaICMSEnter(TObject*) { sit_trib_Old = Texto("SITUACAO_TRIBUTARIA_ICMS"); }

// Also called directly by MostraLinha and DBEditCFOPExit, with no enter event before it; it then
// compares with the code kept at the last entry or when the line was shown.
void TF::DBEdtSTributariaICMSExit(TObject*) {
  const QString cst = Texto("SITUACAO_TRIBUTARIA_ICMS");
  // 1
  if (!ValidaSituacaoTributariaICMS(cst, false, *DBEdtAliquotaICMS, 0, *DBEdtValorICMS, nullptr, QString(), 0)) {
    PageControl2->SetActivePage(TabSheet3);
    Foca(DBEdtSTributariaICMS);
    Abort();
  }
  // 2
  if (!cst.trimmed().isEmpty()) {
    PoeEmEdicao();
    Define(MainTable, "DESCRICAO_SITUACAO_TRIBUTARIA",
           BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), QString(), cst.trimmed()));
  }
  // 3
  if (cst.isEmpty()) {
    // Reached only if the check above let an empty code through. It warns and moves the focus but
    // does not abort, so the comparison below still runs.
    MessageDlg(QStringLiteral("Informe uma situação tributária válida"), mtError, mbOK);
    Foca(DBEdtSTributariaICMS);
  }
  // 4: a first code recomputes nothing.
  sit_trib_New = cst;
  if (!sit_trib_Old.trimmed().isEmpty() && sit_trib_Old != sit_trib_New) {
    // The situation goes first: it stores the new type and zeroes rates that the recalculation is
    // about to read.
    VerificaComCodigos();
    RecalculaIcmsStIpi();
  }
}

void TF::btn_STributariaClick(TObject*) {
  Foca(DBEdtSTributariaICMS);
  Escolhido(MainTable, DBEdtSTributariaICMS,
            Pesquisa(QStringLiteral("SELECT /*PRG# 7815*/ DESCRICAO \"Descrição\", "
                                    "CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM TAVRO_FIS.Situacao_Tributaria "
                                    "ORDER BY DESCRICAO")));
}

void TF::DBEdtAliquotaICMSEnter(TObject*) { aliq_Old = Numero("ALIQUOTA_ICMS_NFE"); }

void TF::DBEdtAliquotaICMSExit(TObject*) {
  aliq_New = Numero("ALIQUOTA_ICMS_NFE");
  if (aliq_New == aliq_Old) return;
  // If the ICMS type is not 1, this puts the rate just typed back to 0 before the taxes are
  // computed.
  VerificaComCodigos();
  RecalculaIcmsStIpi();
}

void TF::DBEdtReducaoICMSEnter(TObject*) { aliq_red_Old = Numero("REDUCAO_BASE_ICMS"); }

void TF::DBEdtReducaoICMSExit(TObject*) {
  // The situation's locks do not depend on this percentage, so only the amounts are recomputed.
  if (Numero("REDUCAO_BASE_ICMS") != aliq_red_Old) RecalculaIcmsStIpi();
}

void TF::DBEdtBCICMSEnter(TObject*) { base_Old = Numero("BASE_CALCULO_ICMS"); }

void TF::edtIcmsDiferidoExit(TObject*) {
  VerificaComCodigos();
  RecalculaIcmsStIpi();
}

void TF::IcmsStExit(TObject* Sender) {
  // Any sender but the rate edit counts as the reduction edit.
  const bool aliquota = Sender == DBEdtAliquotaICMSST;
  QString& novo = aliquota ? aliq_icms_st_New : aliq_red_icms_st_New;
  novo = Texto(aliquota ? "ALIQUOTA_ICMS_ST" : "ALIQUOTA_REDUCAO_ICMS_ST");
  if (novo != (aliquota ? aliq_icms_st_Old : aliq_red_icms_st_Old)) RecalculaIcmsStIpi();
}

void TF::DBEditSTributariaIPIEnter(TObject*) { sit_trib_IPI_Old = Texto("SITUACAO_TRIBUTARIA_IPI"); }

void TF::DBEditSTributariaIPIExit(TObject*) {
  const QString codigo = Texto("SITUACAO_TRIBUTARIA_IPI");
  // 1
  if (codigo.trimmed().isEmpty()) {
    PoeEmEdicao();
    Define(MainTable, "DESCRICAO_SITUACAO_IPI", Null());
    // Stops without a message. Called from DBEditCFOPExit, this also prevents the PIS/COFINS check
    // that would follow.
    Abort();
  }
  // 2
  if (!ValidaSituacaoTributariaIPI(codigo, false, *DBEdtAliquotaIPI, *DBEdtValorImpostoIPI, nullptr)) {
    PageControl2->SetActivePage(TabSheet5);
    Foca(DBEditSTributariaIPI);
    Abort();
  }
  // 3
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 7815*/ DESCRICAO, CODIGO_TIPO_TRIBUTACAO\n"
      "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :codigo"));
  q->Params()[0].SetAsString(codigo);
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg(QStringLiteral("Informe uma situação tributária válida"), mtError, mbOK);
    Foca(DBEditSTributariaIPI);
    return;
  }
  PoeEmEdicao();
  Define(MainTable, "DESCRICAO_SITUACAO_IPI", q->Fields()[0]->Value());
  // The recalculation reads this type from the row, and VerificaSituacaoDevolucao does not store
  // it, so it must be written before the calls below.
  Define(MainTable, "CODIGO_TIPO_TRIBUTACAO_IPI", q->Fields()[1]->Value());
  sit_trib_IPI_New = codigo;
  // Unlike the ICMS code, a first code on a line that had none does recompute.
  if (sit_trib_IPI_New != sit_trib_IPI_Old) {
    VerificaComCodigos(true);
    RecalculaIcmsStIpi();
  }
}

void TF::Btn_STributariaIPIClick(TObject*) {
  Foca(DBEditSTributariaIPI);
  Escolhido(MainTable, DBEditSTributariaIPI,
            Pesquisa(QStringLiteral("SELECT /*PRG# 7815*/ DESCRICAO \"Descrição\", "
                                    "CODIGO_SITUACAO_IPI \"Código\" FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI "
                                    "WHERE OPERACAO = 'E' ORDER BY DESCRICAO")));
}

void TF::DBEdtAliquotaIPIExit(TObject*) {
  aliq_IPI_New = Texto("ALIQUOTA_IPI_NFE");
  if (aliq_IPI_New != aliq_IPI_Old) RecalculaIcmsStIpi();
}

// ---------------------------------------------------------------- PIS/COFINS

void TF::DBEdit49Exit(TObject*) {
  // An edit left blank is accepted; a filled one must pass the check against the line's CFOP, or
  // the focus returns here.
  if (DBEdit49->Text().trimmed().isEmpty()) return;
  if (!ValidaBaseCreditoCFOP(*DBText14, CfopNumero(Texto("CODIGO_NATUREZA_OPERACAO")), Numero("CODIGO_BASE_CREDITO"))) {
    Foca(DBEdit49);
    Abort();
  }
}

void TF::b_base_creditoClick(TObject*) {
  Foca(DBEdit49);
  // Offers only the bases tied to the line's CFOP. The code is the first column of this query,
  // hence the 1 passed as the result column.
  Escolhido(MainTable, DBEdit49,
            Pesquisa(QStringLiteral("SELECT /*PRG #6775*/ B.CODIGO_CREDITO \"Código\", B.DESCRICAO \"Descrição\"\n"
                                    "  FROM TAVRO_FIS.BASE_CREDITO_PIS_COFINS B, TAVRO_FIS.BASE_CREDITO_CFOP C\n"
                                    " WHERE B.codigo_credito = C.codigo_base_credito\n"
                                    "   AND C.CODIGO_NATUREZA_OPERACAO = ") +
                         Literal(Texto("CODIGO_NATUREZA_OPERACAO")) + QStringLiteral("\n ORDER BY B.CODIGO_CREDITO"),
                     1, 2));
}

void TF::DBEdit50Exit(TObject*) {
  // A blank type is allowed, but its description is cleared so that it does not outlive the code.
  if (Vazio(Campo("CODIGO_TIPO_CREDITO"))) {
    PoeEmEdicao();
    Define(MainTable, "DESCRICAO_TIPO_CREDITO", Null());
    return;
  }
  if (!ValidaTipoCreditoCFOP(*DBText15, CfopNumero(Texto("CODIGO_NATUREZA_OPERACAO")), Numero("CODIGO_TIPO_CREDITO")))
    Abort();
}

void TF::b_tipo_creditoClick(TObject*) {
  Foca(DBEdit50);
  Escolhido(MainTable, DBEdit50,
            Pesquisa(QStringLiteral("SELECT /*PRG #7815*/ T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\"\n"
                                    "  FROM TAVRO_FIS.TIPO_CREDITO_PIS_COFINS T, TAVRO_FIS.TIPO_CREDITO_CFOP C\n"
                                    " WHERE T.codigo_credito = C.codigo_tipo_credito\n"
                                    "   AND C.CODIGO_NATUREZA_OPERACAO = ") +
                         Literal(Texto("CODIGO_NATUREZA_OPERACAO")) + QStringLiteral("\n ORDER BY T.CODIGO_CREDITO"),
                     1, 2));
}

void TF::DBEdit51Exit(TObject*) {
  const QString codigo = Texto("SITUACAO_TRIBUTARIA_PIS");
  // 1
  if (codigo.trimmed().isEmpty()) {
    PoeEmEdicao();
    Define(MainTable, "DESCRICAO_SITUACAO_PIS", Null());
    // Ends the exit before the situation is applied, so rates and values stay as they are while
    // the code is blank.
    Abort();
  }
  // 2
  if (!ValidaSituacaoTributariaPisCofins(codigo, false, *DBEdit53, *DBEdit56, *DBEdit54, *DBEdit57, nullptr, nullptr)) {
    PageControl2->SetActivePage(TabSheet6);
    Foca(DBEdit51);
    Abort();
  }
  // 3, 4
  PoeEmEdicao();
  Define(MainTable, "DESCRICAO_SITUACAO_PIS",
         BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                         QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"),
                         QStringLiteral("OPERACAO = 'E'"), codigo));
  // Runs on each accepted exit, changed or not. It is the last step when a line is shown or a CFOP
  // is left, so the IPI and PIS bases then come from VALOR_TOTAL.
  VerificaComCodigos(true);
}

void TF::b_sit_pis_cofinsClick(TObject*) {
  Foca(DBEdit51);
  Escolhido(MainTable, DBEdit51,
            Pesquisa(QStringLiteral("SELECT /*PRG# 7815*/ CODIGO_SITUACAO_PIS_COFINS \"Código\", "
                                    "DESCRICAO \"Descrição\" FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                    "WHERE OPERACAO = 'E' ORDER BY CODIGO_SITUACAO_PIS_COFINS"),
                     1, 2));
}

// Applies the typed rates to VALOR_TOTAL: 1.65% on 1000 gives 16.50. If the code's type is neither
// 1 nor 3, the rates typed are zeroed again.
void TF::AliquotaPisCofinsExit(TObject*) { VerificaComCodigos(true); }
