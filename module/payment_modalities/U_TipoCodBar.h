#pragma once
// Bar-code types of a bank and their field layouts: the type editor with its field rows, the
// field editor that checks a column name against the modality row's columns, and the copy of
// a type with its fields to another bank.
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/C_Filter.h"

#include <memory>

class TQuery;
class TUpdateSQL;
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBEdit;
class TDBCheckBox;
class TDBRadioGroup;
class TDBNumberEdit;
class TEdit;
class TLabel;

class TF_TipoCodBar : public TF_DetailGrid2 {
public:
  explicit TF_TipoCodBar(TComponent* AOwner = nullptr);
  ~TF_TipoCodBar() override;
  QString ClassName() const override { return QStringLiteral("TF_TipoCodBar"); }

  // Binds the header to the bank detail's type rows.
  void LigaDados(TDataSource* tipos);
  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  // Reads the field rows of the current type again.
  void AbreCampos();

  // One handler for the three field buttons.
  void B_CampoClick(TObject* Sender);
  void Q_Config_BoletoAfterInsert(TDataSet* DataSet);
  void Q_Config_BoletoBeforePost(TDataSet* DataSet);

  TDBEdit* DBEditCodigo = nullptr;     // ID_TIPO_CODBAR
  TDBEdit* DBEditDescricao = nullptr;  // DESCRICAO
  TDBCheckBox* DBCheckBoxPadrao = nullptr;  // CODIGO_BARRA_PADRAO
  TDBGrid* DBGrid1 = nullptr;
  TSpeedButton* B_Adiciona = nullptr;
  TSpeedButton* B_Modifica = nullptr;
  TSpeedButton* B_Exclui = nullptr;
  TQuery* Q_Config_Boleto = nullptr;
  TUpdateSQL* Upd_Config_Boleto = nullptr;
  TDataSource* DS_Config_Boleto = nullptr;

private:
  struct Proprios;
  std::unique_ptr<Proprios> proprios_;
};

class TF_Config_Boleto : public TF_DetailGrid2 {
public:
  explicit TF_Config_Boleto(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Config_Boleto"); }

  void LigaDados(TDataSource* campos);
  void FormShow(TObject* Sender) override;
  void DBEditCampoExit(TObject* Sender);
  void B_PesquisaCampoClick(TObject* Sender);

  // A column of the payable title's modality row, compared exactly (so in upper case).
  static bool CampoValido(const QString& nome);

  TDBEdit* DBEditOrdem = nullptr;
  TDBEdit* DBEditCampo = nullptr;
  TSpeedButton* B_PesquisaCampo = nullptr;
  TDBEdit* DBEditDescricao = nullptr;
  TDBEdit* DBEditPosicao = nullptr;
  TDBEdit* DBEditTamanho = nullptr;
  TDBRadioGroup* DBRadioGroupTipo = nullptr;
};

class TF_Copia_Config_Boleto : public TFilter {
public:
  explicit TF_Copia_Config_Boleto(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Copia_Config_Boleto"); }

  void B_OKClick(TObject* Sender) override;
  void EdBancoDestinoExit(TObject* Sender);
  void B_PesquisaBancoClick(TObject* Sender);

  double codigoBancoOrigem = 0;
  double idTipoCodBarOrigem = 0;
  TLabel* L_BancoOrigem = nullptr;
  TLabel* L_TipoCodBarOrigem = nullptr;
  TEdit* EdBancoDestino = nullptr;
  TSpeedButton* B_PesquisaBanco = nullptr;
  TLabel* L_NomeBancoDestino = nullptr;
};

extern TF_TipoCodBar* F_TipoCodBar;
extern TF_Config_Boleto* F_Config_Boleto;
extern TF_Copia_Config_Boleto* F_Copia_Config_Boleto;
