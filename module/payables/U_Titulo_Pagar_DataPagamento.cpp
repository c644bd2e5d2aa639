// The payment-date dialog of the payable receipts: the paying company, the receipt per payee
// of the selected titles (IN-list key 0), what each payee was paid, and the six reports.
#include "module/payables/U_Titulo_Pagar_Detalhe.h"

#include "module/framework/U_Preview.h"
#include "module/payables/U_Titulo_Pagar_Recibos_p.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

// Prints supplier receipts for one payment date. The constructor gives seven queries their SQL,
// builds the date field and lays out the six reports, which take their rows from Q_Recibo or, for
// ppReport4, from Q_Recibo_layoutA. B_OKClick checks that the typed text parses, DataDoRecibo
// turns it into a date or Null, and AbreRecibo passes that to Q_Recibo. AbreRecibo also reads
// v_lista_valor_liquidado as it stands at the call, so the list has to be set beforehand.
TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

// Owned by the dialog through proprios_. Members are destroyed in reverse order, so fontes and the
// reports go before the queries they point to.
struct TF_Titulo_Pagar_DataPagamento::Proprios {
  TQuery Q_Empresa_Report, Q_Firma, Q_Recibo, Q_Pagamento, Q_FormaPagamento, Q_HistoricoPagamento, Q_Recibo_layoutA;
  TppReport ppReport1, ppReport2, ppReport3, ppReport4, ppReport5, ppRLayout_F;
  recibos::Fontes fontes;
};

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(TComponent* AOwner)
    : TFilter(AOwner), proprios_(new Proprios) {
  SetName(QStringLiteral("F_Titulo_Pagar_DataPagamento"));
  SetCaption(QStringLiteral("Informe a data"));
  SetBounds(0, 0, 260, 120);
  Proprios& p = *proprios_;
  // These pointers must be set before kQueries is built, because the table copies their values.
  Q_Empresa_Report = &p.Q_Empresa_Report;
  Q_Firma = &p.Q_Firma;
  Q_Recibo = &p.Q_Recibo;
  Q_Pagamento = &p.Q_Pagamento;
  Q_Recibo_layoutA = &p.Q_Recibo_layoutA;
  const struct {
    TQuery* q;
    const char* nome;
    QString sql;
  } kQueries[] = {{Q_Empresa_Report, "Q_Empresa_Report", recibos::SqlEmpresa()},
                  {Q_Firma, "Q_Firma", recibos::SqlFirma()},
                  {Q_Recibo, "Q_Recibo", recibos::SqlRecibo()},
                  {Q_Pagamento, "Q_Pagamento", recibos::SqlPagamento()},
                  {&p.Q_FormaPagamento, "Q_FormaPagamento", recibos::SqlFormaPagamento()},
                  {&p.Q_HistoricoPagamento, "Q_HistoricoPagamento", recibos::SqlHistoricoPagamento()},
                  {Q_Recibo_layoutA, "Q_Recibo_layoutA", recibos::SqlReciboLayoutA()}};
  for (const auto& k : kQueries) {
    k.q->SetDatabaseName(QStringLiteral("Data_Base"));
    k.q->SetName(QString::fromLatin1(k.nome));
    k.q->SQL().SetText(k.sql);
  }

  auto* rotulo = new TLabel(this);
  rotulo->SetName(QStringLiteral("Label1"));
  rotulo->SetParent(this);
  rotulo->SetCaption(QStringLiteral("Data Pagamento"));
  rotulo->SetBounds(16, 48, 100, 16);
  data_pagamento = new TMaskEdit(this);
  data_pagamento->SetName(QStringLiteral("data_pagamento"));
  data_pagamento->SetParent(this);
  // In VCL mask syntax the 1 keeps the slashes in the text, so Text() reads like 31/12/2020 and
  // can be parsed.
  data_pagamento->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
  data_pagamento->SetBounds(120, 44, 100, 21);

  recibos::Fontes& f = p.fontes;
  f.empresa = Q_Empresa_Report;
  f.firma = Q_Firma;
  f.recibo = Q_Recibo;
  f.pagamento = Q_Pagamento;
  f.forma = &p.Q_FormaPagamento;
  f.historico = &p.Q_HistoricoPagamento;
  // Date and list are passed as functions, so a report gets their values at the time it asks and
  // not those of construction.
  f.data = [this] { return DataDoRecibo(); };
  f.lista = [this] { return v_lista_valor_liquidado; };

  ppReport1 = &p.ppReport1, ppReport2 = &p.ppReport2, ppReport3 = &p.ppReport3;
  ppReport4 = &p.ppReport4, ppReport5 = &p.ppReport5, ppRLayout_F = &p.ppRLayout_F;
  using recibos::Layout;
  const struct {
    TppReport* r;
    const char* nome;
    Layout layout;
  } kRelatorios[] = {{ppReport1, "ppReport1", Layout::B}, {ppReport2, "ppReport2", Layout::C},
                     {ppReport3, "ppReport3", Layout::D}, {ppReport5, "ppReport5", Layout::E},
                     {ppRLayout_F, "ppRLayout_F", Layout::F}};
  for (const auto& k : kRelatorios) {
    recibos::DesenhaReciboFornecedor(*k.r, QString::fromLatin1(k.nome), k.layout, f);
    k.r->DataPipeline = Q_Recibo;
  }
  // Layouts B to F share the routine above; this report has its own drawing and its own query.
  recibos::DesenhaReciboTitulo(*ppReport4);
  ppReport4->DataPipeline = Q_Recibo_layoutA;
  DoCreate();
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() { delete proprios_; }

void TF_Titulo_Pagar_DataPagamento::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  TDateTime d;
  if (!TryStrToDate(data_pagamento->Text().trimmed(), d)) {
    MessageDlg(QStringLiteral("Informe uma data válida !"), mtError, mbOK);
    // Set after the base handler, so a date that does not parse ends with the cancel result.
    SetModalResult(mrCancel);
  }
}

Variant TF_Titulo_Pagar_DataPagamento::DataDoRecibo() const {
  TDateTime d;
  if (!TryStrToDate(data_pagamento->Text().trimmed(), d)) return Null();
  d = Trunc(d);
  // Accepts 1 January 1970 up to 3650 days from today, both ends included; any other date counts
  // as none.
  if (d < EncodeDate(1970, 1, 1) || d > Date() + 3650) return Null();
  return Variant(d);
}

void TF_Titulo_Pagar_DataPagamento::AbreRecibo(bool pelaData) {
  // Closed first so that Open runs the query again with the new parameters.
  Q_Recibo->Close();
  const Variant data = DataDoRecibo();
  TParam& p = Q_Recibo->ParamByName(QStringLiteral("DATA"));
  // Null carries no type of its own, so the parameter is declared a date before it is emptied.
  if (VarIsNull(data)) p.SetDataType(ftDateTime), p.SetValue(Null());
  else p.SetAsDateTime(VarToDateTime(data));
  Q_Recibo->ParamByName(QStringLiteral("PELA_DATA")).SetValue(Variant(pelaData ? 1 : 0));
  Q_Recibo->ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetValue(Variant(v_lista_valor_liquidado));
  Q_Recibo->Open();
}
