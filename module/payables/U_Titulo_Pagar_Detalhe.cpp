#include "module/payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;
TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

namespace {

struct Origem {
  const char* letra;
  const char* caption;
};
const Origem kOrigens[] = {{"M", "Notas de Entradas"}, {"T", "Contratos"},   {"A", "Adiantamento"},
                           {"D", "Outras Despesas"},   {"P", "Previsões"},   {"C", "Acadêmico"},
                           {"O", "Conversão"},         {"L", "Folha Pagamento"}};

TDBEdit* Edita(TForm* f, const char* nome, int left, int top) {
  auto* e = new TDBEdit(f);
  e->SetName(QString::fromLatin1(nome));
  e->SetParent(f);
  e->SetBounds(left, top, 120, 21);
  return e;
}

}  // namespace

struct TF_Titulo_Pagar_Detalhe::Proprios {
  TQuery Q_Custo_Titulo_Pagar, Q_Total;
};

TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(TComponent* AOwner)
    : TF_DetailGrid2(AOwner), proprios_(new Proprios) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe"));
  SetCaption(QStringLiteral("Título a Pagar"));
  SetBounds(0, 0, 640, 420);
  Q_Custo_Titulo_Pagar = &proprios_->Q_Custo_Titulo_Pagar;
  Q_Custo_Titulo_Pagar->SetName(QStringLiteral("Q_Custo_Titulo_Pagar"));
  Q_Custo_Titulo_Pagar->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Total = &proprios_->Q_Total;
  Q_Total->SetName(QStringLiteral("Q_Total"));
  Q_Total->SetDatabaseName(QStringLiteral("Data_Base"));
  // The advance balance of the title's supplier; its own screen brings the sums.
  Q_Total->SQL().SetText(QStringLiteral("SELECT /*PRG #4043*/ :CHAVE CHAVE FROM DUAL"));

  b_parcela = new TSpeedButton(this);
  b_parcela->SetName(QStringLiteral("b_parcela"));
  b_parcela->SetParent(ToolBar1);
  b_parcela->SetCaption(QStringLiteral("&Parcelas"));
  DBEdit15 = Edita(this, "DBEdit15", 8, 40);
  B_Empresa = new TButton(this);
  B_Empresa->SetName(QStringLiteral("B_Empresa"));
  B_Empresa->SetParent(this);
  B_Empresa->SetCaption(QStringLiteral("..."));
  B_Empresa->SetBounds(132, 40, 24, 21);
  DBEdit2 = Edita(this, "DBEdit2", 170, 40);
  DBDateEdit1 = Edita(this, "DBDateEdit1", 8, 70);
  DBDateEdit4 = Edita(this, "DBDateEdit4", 170, 70);
  RG_Origem = new TRadioGroup(this);
  RG_Origem->SetName(QStringLiteral("RG_Origem"));
  RG_Origem->SetParent(this);
  RG_Origem->SetCaption(QStringLiteral("Origem"));
  RG_Origem->SetBounds(8, 100, 300, 180);
  RG_Origem->SetColumns(2);
  for (const Origem& o : kOrigens) RG_Origem->Items()->Add(QString::fromUtf8(o.caption));
  lbl_ordem_venda = new TLabel(this);
  lbl_ordem_venda->SetName(QStringLiteral("lbl_ordem_venda"));
  lbl_ordem_venda->SetParent(this);
  lbl_ordem_venda->SetBounds(8, 290, 400, 16);
  lbl_ordem_venda->SetCaption({});
  DoCreate();
}

TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe() { delete proprios_; }

QString TF_Titulo_Pagar_Detalhe::LetraOrigem(int item) {
  if (item < 0 || item >= int(std::size(kOrigens))) return {};
  return QString::fromLatin1(kOrigens[item].letra);
}

int TF_Titulo_Pagar_Detalhe::ItemOrigem(const QString& caption) const {
  return RG_Origem->Items()->IndexOf(caption);
}

struct TF_Titulo_Pagar_DataPagamento::Proprios {
  TQuery Q_Empresa_Report, Q_Firma;
};

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(TComponent* AOwner)
    : TForm(AOwner), proprios_(new Proprios) {
  SetName(QStringLiteral("F_Titulo_Pagar_DataPagamento"));
  SetCaption(QStringLiteral("Data de Pagamento"));
  Q_Empresa_Report = &proprios_->Q_Empresa_Report;
  Q_Firma = &proprios_->Q_Firma;
  for (TQuery* q : {Q_Empresa_Report, Q_Firma}) q->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Empresa_Report->SetName(QStringLiteral("Q_Empresa_Report"));
  Q_Empresa_Report->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ CODIGO_EMPRESA, RAZAO_SOCIAL, CGC FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_Firma->SetName(QStringLiteral("Q_Firma"));
  Q_Firma->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4043*/ RAZAO_SOCIAL, NOME_FANTASIA FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  DoCreate();
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() { delete proprios_; }
