#pragma once
// The tab "IBS/CBS" of the item editors: situation code and classification of the reform's
// taxes, the common base and the state IBS, city IBS and CBS with their rates, deferrals and
// values. The database computes them; a value whose release box is ticked is the user's. Each
// item editor hosts one and tells which kind of item it is.
#include <QString>

#include <functional>

class TComponent;
class TDataSet;
class TDataSource;
class TObject;
class TTabSheet;
class TPageControl;
class TDBEdit;
class TDBText;
class TDBCheckBox;
class TLabel;
class TSpeedButton;
class Variant;

// How the kinds of item differ in what they send to the calculation.
enum class TTipoItemReforma { Mercadoria, NotaServico, Pecuaria, Devolucao };

class TAbaReformaTributaria {
public:
  // `linha` gives the item row; `liberado` and `validar` are the host's
  // v_liberado_executar_calculo_reforma and vValidarConfiguracaoReforma.
  TAbaReformaTributaria(TComponent* dono, TTabSheet* aba, TTipoItemReforma tipo, std::function<TDataSet*()> linha,
                        bool& liberado, bool& validar);
  TAbaReformaTributaria(const TAbaReformaTributaria&) = delete;
  TAbaReformaTributaria& operator=(const TAbaReformaTributaria&) = delete;

  void LigaDados(TDataSource* itens);
  // Sender: one of the seven boxes, or anything else (the header's data source) for a full run.
  void prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes);
  // Unticks every ticked release box (each click recomputes its value).
  void DesmarcaLiberacoesIBSCBS(TObject* caixa);
  // End of the host's show: the tab from the reform's start on, its first page, the seven pairs.
  void Mostra();

  void chkLiberadoBaseIBSCBSClick(TObject* Sender);
  void edtBaseCalculoIBSCBSExit(TObject* Sender);
  void edtValorIBSUFExit(TObject* Sender);
  void edtValorIBSMunExit(TObject* Sender);
  void btnSitTribIBSCBSClick(TObject* Sender);
  void btnClasTribIBSCBSClick(TObject* Sender);
  void edtSitTribIBSCBSExit(TObject* Sender);
  void edtClasTribIBSCBSExit(TObject* Sender);

  TTabSheet* tbsReformaTributaria = nullptr;
  TDBEdit* edtSitTribIBSCBS = nullptr;
  TSpeedButton* btnSitTribIBSCBS = nullptr;
  TDBText* txtSitTribIBSCBS = nullptr;
  TDBEdit* edtClasTribIBSCBS = nullptr;
  TSpeedButton* btnClasTribIBSCBS = nullptr;
  TDBText* txtClasTribIBSCBS = nullptr;
  TDBEdit* edtBaseCalculoIBSCBS = nullptr;
  TDBCheckBox* chkLiberadoBaseIBSCBS = nullptr;
  TPageControl* pgcReformaTributaria = nullptr;
  TTabSheet* tbsIBSUF = nullptr;
  TTabSheet* tbsIBSMun = nullptr;
  TTabSheet* tbsCBS = nullptr;
  TDBEdit *edtAliquotaIBSUF = nullptr, *edtReducaoIBSUF = nullptr, *edtDiferimentoIBSUF = nullptr,
          *edtAliquotaEfetivaIBSUF = nullptr, *edtValorDifIBSUF = nullptr, *edtValorIBSUF = nullptr;
  TDBEdit *edtAliquotaIBSMun = nullptr, *edtReducaoIBSMun = nullptr, *edtDiferimentoIBSMun = nullptr,
          *edtAliquotaEfetivaIBSMun = nullptr, *edtValorDifIBSMun = nullptr, *edtValorIBSMun = nullptr;
  TDBEdit *edtAliquotaCBS = nullptr, *edtReducaoCBS = nullptr, *edtDiferimentoCBS = nullptr,
          *edtAliquotaEfetivaCBS = nullptr, *edtValorDifCBS = nullptr, *edtValorCBS = nullptr;
  TDBCheckBox *chkLiberadoDifIBSUF = nullptr, *chkLiberadoValorIBSUF = nullptr, *chkLiberadoDifIBSMun = nullptr,
              *chkLiberadoValorIBSMun = nullptr, *chkLiberadoDifCBS = nullptr, *chkLiberadoValorCBS = nullptr;

  // The seven release pairs, in the order the recalculation tests them.
  struct Par {
    TDBCheckBox* caixa;
    TDBEdit* valor;
    const char* coluna;
  };
  const Par* Pares() const { return pares_; }
  static constexpr int kPares = 7;

private:
  void CriaPagina(TComponent* dono, TTabSheet* pagina, const QString& rotulo, const char* sufixo, TDBEdit** edits,
                  TDBCheckBox** caixas);
  TDataSet* Linha() const { return linha_(); }

  TTipoItemReforma tipo_;
  std::function<TDataSet*()> linha_;
  bool& liberado_;
  bool& validar_;
  Par pares_[kPares]{};
};
