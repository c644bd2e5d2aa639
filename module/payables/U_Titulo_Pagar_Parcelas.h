#pragma once
// Further installments of an open payable title: copies of the title, each with its own
// number, due date and value, and its share of the cost split, stored in one transaction.
#include "module/framework/C_SingleForm.h"

#include <QString>

#include <cstdint>
#include <vector>

class TEdit;
class TMaskEdit;
class TLabel;
class TPanel;
class TRadioGroup;
class TSpeedButton;

class TF_GerarParcelasContasPagar : public TF_Single_Form {
public:
  explicit TF_GerarParcelasContasPagar(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_GerarParcelasContasPagar"); }

  void FormShow(TObject* Sender) override;
  void B_OKClick(TObject* Sender);
  void AdrockRadioGroup1Click(TObject* Sender);
  void cxRadioGroup1Click(TObject* Sender);
  void Edit1Exit(TObject* Sender);
  void EditEmpresaLocalExit(TObject* Sender);
  void b_EmpresaLocalClick(TObject* Sender);

  TSpeedButton* B_OK = nullptr;
  TEdit* Edit1 = nullptr;
  TLabel* Label7 = nullptr;
  TRadioGroup* AdrockRadioGroup1 = nullptr;
  TMaskEdit* cxDateEdit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TEdit* edtDiaFixo = nullptr;
  TRadioGroup* cxRadioGroup1 = nullptr;
  TPanel* pnlPrevisao = nullptr;
  TEdit* EditEmpresaLocal = nullptr;
  TSpeedButton* b_EmpresaLocal = nullptr;
  TLabel* lblEmpresaLocal = nullptr;
  TMaskEdit* cxDateEdit2 = nullptr;

  double v_new_sequencial = 0;
  QString v_numero_titulo;

private:
  void GeraCustoParcela(int64_t Origem, int64_t Parcela, double Total);
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;

namespace parcelas {

// The parts of a title number "prefix-n/suffix" ("/" read as "-"); `n` is the installment
// part plus one, 1 when that part is not a whole number.
struct Numeracao {
  QString prefixo, sufixo;
  long long proxima = 1;
};
Numeracao LeNumero(const QString& numero);
QString Numero(const Numeracao& n, long long parcela);

// Cost shares (in cents, keyed) scaled to `total` cents: each share in proportion, rounded
// down, the cent difference on the row of the highest key, so none turns negative.
struct Cota {
  int64_t chave = 0;
  int64_t centavos = 0;
};
std::vector<Cota> Escala(std::vector<Cota> cotas, int64_t total);

}  // namespace parcelas
