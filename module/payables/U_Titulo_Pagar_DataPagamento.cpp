// The payment-date dialog of the payable receipts: the paying company, the receipt per payee
// of the selected titles (IN-list key 0), what each payee was paid, and the reports.
#include "module/payables/U_Titulo_Pagar_Detalhe.h"

#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

namespace {

// What the selected titles of the payee :CODIGO_FORNECEDOR were paid, net of additions and
// discounts, by bank and by invoice settlement; `payee` names the payee's expression.
QString ValorPago(const QString& payee) {
  return QStringLiteral(
             "NVL((SELECT SUM(P.VALOR_PAGO + NVL(P.ACRESCIMO1, 0) + NVL(P.ACRESCIMO2, 0) - NVL(P.DESCONTO1, 0) - NVL(P.DESCONTO2, 0))\n"
             "       FROM TAVRO_FIN.PAGAMENTO_TITULO P JOIN TAVRO_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
             "      WHERE P.SEQUENCIAL_TITULO_PAGAR IN (SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0)\n"
             "        AND NVL(TP.CODIGO_CLIENTE, TP.CODIGO_FORNECEDOR) = %1), 0) +\n"
             "NVL((SELECT SUM(PF.VALOR + NVL(PF.ACRESCIMO1, 0) + NVL(PF.ACRESCIMO2, 0) - NVL(PF.DESCONTO1, 0) - NVL(PF.DESCONTO2, 0))\n"
             "       FROM TAVRO_FIN.PAGAMENTO_FATURA PF JOIN TAVRO_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR\n"
             "      WHERE PF.SEQUENCIAL_TITULO_PAGAR IN (SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0)\n"
             "        AND NVL(TP.CODIGO_CLIENTE, TP.CODIGO_FORNECEDOR) = %1), 0)")
      .arg(payee);
}

// "05 de Março de 2026" of a date expression.
QString PorExtenso(const QString& data) {
  return QStringLiteral(
             "TO_CHAR(%1, 'DD') || ' de ' || DECODE(TO_CHAR(%1, 'MM'), '01', 'Janeiro', '02', 'Fevereiro', '03', 'Março', "
             "'04', 'Abril', '05', 'Maio', '06', 'Junho', '07', 'Julho', '08', 'Agosto', '09', 'Setembro', '10', 'Outubro', "
             "'11', 'Novembro', 'Dezembro') || ' de ' || TO_CHAR(%1, 'YYYY')")
      .arg(data);
}

QString SqlRecibo() {
  return QStringLiteral(
             "SELECT /*PRG #4043*/ X.*, %1 VALOR_PAGO,\n"
             "       SUM(X.VALOR_TOTAL) OVER (PARTITION BY X.CODIGO_FORNECEDOR) VALOR_TITULO\n"
             "  FROM (SELECT NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_FORNECEDOR,\n"
             "               MAX(CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.RAZAO_SOCIAL ELSE F.RAZAO_SOCIAL END) RAZAO_SOCIAL_FORNECEDOR,\n"
             "               MAX(CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.CGC ELSE F.CGC END) CGC,\n"
             "               T.CODIGO_EMPRESA, MAX(EM.RAZAO_SOCIAL) RAZAO_SOCIAL_EMPRESA, MAX(EM.CIDADE) CIDADE_EMPRESA,\n"
             "               CASE WHEN T.DATA_BAIXA IS NULL THEN 0 ELSE 1 END BAIXA_LIQUIDADA,\n"
             "               %2 ATUAL_EMISSAO,\n"
             "               SUBSTR(WM_CONCAT(T.NUMERO_TITULO), 1, 400) NUMERO_TITULO,\n"
             "               SUBSTR(WM_CONCAT(TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY')), 1, 400) EMISSAO,\n"
             "               SUBSTR(WM_CONCAT(TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY')), 1, 400) VENCIMENTO,\n"
             "               SUM(T.VALOR) VALOR_TOTAL, MAX(:LISTA_VALOR_LIQUIDADO) LISTA_VALOR_LIQUIDADO\n"
             "          FROM TAVRO_FIN.TITULO_PAGAR T\n"
             "          LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
             "          LEFT JOIN TAVRO_FIN.CLIENTE L ON L.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
             "          JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
             "         WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0)\n"
             "           AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n"
             "           AND (:PELA_DATA = 0 OR EXISTS (SELECT 1 FROM TAVRO_FIN.PAGAMENTO_TITULO PD\n"
             "                 WHERE PD.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND TRUNC(PD.DATA_PAGAMENTO) = :DATA))\n"
             "         GROUP BY NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR), T.CODIGO_EMPRESA, CASE WHEN T.DATA_BAIXA IS NULL THEN 0 ELSE 1 END) X\n"
             " ORDER BY X.RAZAO_SOCIAL_FORNECEDOR, X.CODIGO_EMPRESA, X.BAIXA_LIQUIDADA")
      .arg(ValorPago(QStringLiteral("X.CODIGO_FORNECEDOR")), PorExtenso(QStringLiteral("NVL(:DATA, TRUNC(SYSDATE))")));
}

rpt::FontSpec Fonte(double tamanho, bool negrito = false) {
  rpt::FontSpec f;
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

void Pagina(rpt::Report& r, const QString& nome) {
  r.Clear();
  r.name = nome;
  r.title = nome;  // tells the layouts apart in the preview
  r.page = rpt::PageSetup::A4(rpt::Orientation::Portrait);
  r.page.marginTopMm = r.page.marginLeftMm = r.page.marginRightMm = r.page.marginBottomMm = 6.35;
}

// One payee's sheet: the company, the amount received, the titles and the signature;
// `vencimentos` adds the due dates under the emissions.
void DesenhaReciboFornecedor(rpt::Report& r, const QString& nome, bool vencimentos) {
  Pagina(r, nome);
  const double w = r.page.BandWidth();
  rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 420);
  d.forceNewPage = true;
  d.AddShape(QStringLiteral("ppMoldura"), rpt::ShapeKind::Rectangle, 0, 0, w, 410);
  d.AddField(QStringLiteral("ppEmpresa"), QStringLiteral("RAZAO_SOCIAL_EMPRESA"), 10, 10, w - 200).font = Fonte(10, true);
  d.AddLabel(QStringLiteral("ppLabelRecibo"), QStringLiteral("  Recibo"), 10, 40, 200, 22).font = Fonte(16, true);
  d.AddLabel(QStringLiteral("ppLabelValorRecebido"), QStringLiteral("Valor Recebido"), w - 260, 44, 110).font = Fonte(9, true);
  d.AddLabel(QStringLiteral("ppLabelRS"), QStringLiteral("R$"), w - 135, 44, 20).font = Fonte(9, true);
  rpt::Element& v = d.AddField(QStringLiteral("ppValorRecebido"), QStringLiteral("VALOR_PAGO"), w - 110, 44, 100);
  v.mask = QStringLiteral("#,0.00;-#,0.00");
  v.align = rpt::Align::Right;
  v.font = Fonte(9, true);
  d.AddLabel(QStringLiteral("ppDeclaro"), QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"),
             10, 90, 395).font = Fonte(9);
  d.AddField(QStringLiteral("ppFirma"), QStringLiteral("RAZAO_SOCIAL_EMPRESA"), 408, 90, w - 418).font = Fonte(9, true);
  d.AddLabel(QStringLiteral("ppImportancia"), QStringLiteral("a importância líquida de R$"), 10, 110, 175).font = Fonte(9);
  rpt::Element& v2 = d.AddField(QStringLiteral("ppValorLiquido"), QStringLiteral("VALOR_PAGO"), 190, 110, 100);
  v2.mask = QStringLiteral("#,0.00;-#,0.00");
  v2.font = Fonte(9, true);
  d.AddLabel(QStringLiteral("ppReferente"), QStringLiteral("referente ao pagamento do(s):"), 10, 130, 200).font = Fonte(9);
  d.AddLabel(QStringLiteral("ppLabelTitulos"), QStringLiteral("Título(s):"), 10, 150, 105).font = Fonte(9, true);
  d.AddField(QStringLiteral("ppTitulos"), QStringLiteral("NUMERO_TITULO"), 120, 150, w - 130).font = Fonte(9);
  d.AddLabel(QStringLiteral("ppLabelEmissoes"), QStringLiteral("Emissão(ões):"), 10, 170, 105).font = Fonte(9, true);
  d.AddField(QStringLiteral("ppEmissoes"), QStringLiteral("EMISSAO"), 120, 170, w - 130).font = Fonte(9);
  double y = 190;
  if (vencimentos) {
    d.AddLabel(QStringLiteral("ppLabelVencimentos"), QStringLiteral("Vencimento(s):"), 10, y, 105).font = Fonte(9, true);
    d.AddField(QStringLiteral("ppVencimentos"), QStringLiteral("VENCIMENTO"), 120, y, w - 130).font = Fonte(9);
    y += 20;
  }
  d.AddLabel(QStringLiteral("ppQuitacao"),
             QStringLiteral("Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais "
                            "tendo a receber. "),
             10, y + 10, w - 20).font = Fonte(9);
  rpt::Element& cidade = d.AddField(QStringLiteral("ppCidade"), QStringLiteral("CIDADE_EMPRESA"), 10, y + 50, 155);
  cidade.font = Fonte(9);
  cidade.align = rpt::Align::Right;
  d.AddLabel(QStringLiteral("ppVirgula"), QStringLiteral(","), 166, y + 50, 8).font = Fonte(9);
  d.AddField(QStringLiteral("ppData"), QStringLiteral("ATUAL_EMISSAO"), 175, y + 50, 250).font = Fonte(9);
  d.AddShape(QStringLiteral("ppLinhaAssinatura"), rpt::ShapeKind::HorizontalLine, w - 320, y + 110, 300, 1);
  d.AddLabel(QStringLiteral("ppAssinatura"), QStringLiteral("Assinatura"), w - 320, y + 113, 300).align = rpt::Align::Center;
  d.AddLabel(QStringLiteral("ppLabelNome"), QStringLiteral("Nome"), 10, y + 140, 60).font = Fonte(9, true);
  d.AddField(QStringLiteral("ppNome"), QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), 90, y + 140, w - 100).font = Fonte(9);
  d.AddLabel(QStringLiteral("ppLabelCnpj"), QStringLiteral("CPF/CNPJ:"), 10, y + 160, 75).font = Fonte(9, true);
  d.AddField(QStringLiteral("ppCnpj"), QStringLiteral("CGC"), 90, y + 160, 200).font = Fonte(9);
}

// One receipt per title.
void DesenhaReciboTitulo(rpt::Report& r) {
  Pagina(r, QStringLiteral("ppReport4"));
  const double w = r.page.BandWidth();
  rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 260);
  d.AddShape(QStringLiteral("ppMoldura"), rpt::ShapeKind::Rectangle, 0, 0, w, 250);
  rpt::Element& t = d.AddLabel(QStringLiteral("ppTitulo"), QStringLiteral("R E C I B O"), 0, 10, w, 24);
  t.font = Fonte(16, true);
  t.align = rpt::Align::Center;
  d.AddLabel(QStringLiteral("ppLabelValor"), QStringLiteral("VALOR ....................."), w - 300, 44, 150).font = Fonte(9);
  d.AddLabel(QStringLiteral("ppLabelRS"), QStringLiteral("R$"), w - 145, 44, 20).font = Fonte(9);
  rpt::Element& v = d.AddField(QStringLiteral("ppValor"), QStringLiteral("VALOR"), w - 120, 44, 110);
  v.mask = QStringLiteral("#,0.00;-#,0.00");
  v.align = rpt::Align::Right;
  d.AddField(QStringLiteral("ppRecebemos"), QStringLiteral("RECEBEMOS_DE"), 10, 80, w - 20).font = Fonte(9, true);
  d.AddLabel(QStringLiteral("ppLabelReferente"), QStringLiteral("Referente a:"), 10, 110, 80).font = Fonte(9);
  d.AddField(QStringLiteral("ppNumero"), QStringLiteral("NUMERO_TITULO"), 95, 110, 200).font = Fonte(9, true);
  d.AddField(QStringLiteral("ppDataVencimento"), QStringLiteral("DATA_VENCIMENTO_DESC"), 10, 150, w - 20).font = Fonte(9);
  d.AddShape(QStringLiteral("ppLinhaAssinatura"), rpt::ShapeKind::HorizontalLine, w - 320, 210, 300, 1);
  d.AddField(QStringLiteral("ppNome"), QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), w - 320, 213, 300).align = rpt::Align::Center;
}

}  // namespace

struct TF_Titulo_Pagar_DataPagamento::Proprios {
  TQuery Q_Empresa_Report, Q_Firma, Q_Recibo, Q_Pagamento, Q_Recibo_layoutA;
  TppReport ppReport1, ppReport2, ppReport3, ppReport4, ppReport5, ppRLayout_F;
};

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(TComponent* AOwner)
    : TFilter(AOwner), proprios_(new Proprios) {
  SetName(QStringLiteral("F_Titulo_Pagar_DataPagamento"));
  SetCaption(QStringLiteral("Informe a data"));
  SetBounds(0, 0, 260, 120);
  Proprios& p = *proprios_;
  Q_Empresa_Report = &p.Q_Empresa_Report;
  Q_Firma = &p.Q_Firma;
  Q_Recibo = &p.Q_Recibo;
  Q_Pagamento = &p.Q_Pagamento;
  Q_Recibo_layoutA = &p.Q_Recibo_layoutA;
  const struct {
    TQuery* q;
    const char* nome;
  } kQueries[] = {{Q_Empresa_Report, "Q_Empresa_Report"}, {Q_Firma, "Q_Firma"}, {Q_Recibo, "Q_Recibo"},
                  {Q_Pagamento, "Q_Pagamento"}, {Q_Recibo_layoutA, "Q_Recibo_layoutA"}};
  for (const auto& k : kQueries) {
    k.q->SetDatabaseName(QStringLiteral("Data_Base"));
    k.q->SetName(QString::fromLatin1(k.nome));
  }
  Q_Empresa_Report->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE, CIDADE || ' - ' || UF CIDADE_UF, TELEFONE FAX\n"
      "  FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_Firma->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ RAZAO_SOCIAL, NOME_FANTASIA, CIDADE, CIDADE || ' - ' || UF CIDADE_UF\n"
      "  FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_Recibo->SQL().SetText(SqlRecibo());
  Q_Pagamento->SQL().SetText(QStringLiteral("SELECT /*PRG #4043*/ ") + ValorPago(QStringLiteral(":CODIGO_FORNECEDOR")) +
                             QStringLiteral(" VALOR_PAGO, :LISTA_VALOR_LIQUIDADO LISTA_VALOR_LIQUIDADO FROM DUAL"));
  Q_Recibo_layoutA->SQL().SetText(
      QStringLiteral(
          "SELECT /*PRG #4043*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.VALOR, T.DATA_VENCIMENTO,\n"
          "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.RAZAO_SOCIAL ELSE F.RAZAO_SOCIAL END RAZAO_SOCIAL_FORNECEDOR,\n"
          "       UPPER(EM.CIDADE) || ', ' || %1 DATA_VENCIMENTO_DESC,\n"
          "       'Recebemos de ' || UPPER(EM.RAZAO_SOCIAL) RECEBEMOS_DE\n"
          "  FROM TAVRO_FIN.V_TITULO_PAGAR T\n"
          "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
          "  LEFT JOIN TAVRO_FIN.CLIENTE L ON L.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
          "  JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
          " WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI WHERE CI.CHAVE = 0)\n"
          " ORDER BY T.NUMERO_TITULO")
          .arg(PorExtenso(QStringLiteral("T.DATA_VENCIMENTO"))));

  auto* rotulo = new TLabel(this);
  rotulo->SetName(QStringLiteral("Label1"));
  rotulo->SetParent(this);
  rotulo->SetCaption(QStringLiteral("Data Pagamento"));
  rotulo->SetBounds(16, 48, 100, 16);
  data_pagamento = new TMaskEdit(this);
  data_pagamento->SetName(QStringLiteral("data_pagamento"));
  data_pagamento->SetParent(this);
  data_pagamento->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
  data_pagamento->SetBounds(120, 44, 100, 21);

  ppReport1 = &p.ppReport1, ppReport2 = &p.ppReport2, ppReport3 = &p.ppReport3;
  ppReport4 = &p.ppReport4, ppReport5 = &p.ppReport5, ppRLayout_F = &p.ppRLayout_F;
  DesenhaReciboFornecedor(ppReport1->Design(), QStringLiteral("ppReport1"), false);
  DesenhaReciboFornecedor(ppReport2->Design(), QStringLiteral("ppReport2"), false);
  DesenhaReciboFornecedor(ppReport3->Design(), QStringLiteral("ppReport3"), false);
  DesenhaReciboFornecedor(ppReport5->Design(), QStringLiteral("ppReport5"), true);
  DesenhaReciboFornecedor(ppRLayout_F->Design(), QStringLiteral("ppRLayout_F"), false);
  DesenhaReciboTitulo(ppReport4->Design());
  for (TppReport* r : {ppReport1, ppReport2, ppReport3, ppReport5, ppRLayout_F}) r->DataPipeline = Q_Recibo;
  ppReport4->DataPipeline = Q_Recibo_layoutA;
  DoCreate();
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() { delete proprios_; }

void TF_Titulo_Pagar_DataPagamento::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  TDateTime d;
  if (!TryStrToDate(data_pagamento->Text().trimmed(), d)) {
    MessageDlg(QStringLiteral("Informe uma data válida !"), mtError, mbOK);
    SetModalResult(mrCancel);
  }
}

Variant TF_Titulo_Pagar_DataPagamento::DataDoRecibo() const {
  TDateTime d;
  if (!TryStrToDate(data_pagamento->Text().trimmed(), d)) return Null();
  d = Trunc(d);
  if (d < EncodeDate(1970, 1, 1) || d > Date() + 3650) return Null();
  return Variant(d);
}

void TF_Titulo_Pagar_DataPagamento::AbreRecibo(bool pelaData) {
  Q_Recibo->Close();
  const Variant data = DataDoRecibo();
  TParam& p = Q_Recibo->ParamByName(QStringLiteral("DATA"));
  if (VarIsNull(data)) p.SetDataType(ftDateTime), p.SetValue(Null());
  else p.SetAsDateTime(VarToDateTime(data));
  Q_Recibo->ParamByName(QStringLiteral("PELA_DATA")).SetValue(Variant(pelaData ? 1 : 0));
  Q_Recibo->ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetValue(Variant(v_lista_valor_liquidado));
  Q_Recibo->Open();
}
