#pragma once
// How a payable title is paid: one row of the detail's Q_Titulo_Modalidade edited on the page
// of its paying bank, with the sub-pages of the kinds of payment that bank offers.
#include "module/framework/C_DetailGrid2.h"

#include <vector>

class TPanel;
class TPageControl;
class TTabSheet;
class TDBEdit;
class TDBText;
class TDBComboBox;
class TDBRadioGroup;
class TDBMemo;
class TComboBox;
class TMemo;
class TDataSource;
class TDataAware;

class TF_Titulo_Pagar_Detalhe_Modalidade : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe_Modalidade(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Modalidade"); }

  // Binds every data control to the rows' data source.
  void LigaDados(TDataSource* ds);
  void FormShow(TObject* Sender) override;
  void Grava() override;
  // Shows the paying bank's page only.
  void MostraTabBanco();

  // What a bank page holds; index as in PaginasBanco().
  struct TPagina {
    TTabSheet* aba = nullptr;
    TDBComboBox* modalidade = nullptr;
    TPageControl* subpaginas = nullptr;
    std::vector<TTabSheet*> subs;
  };
  std::vector<TPagina> Paginas;

  QString leiaute_pagfor;
  double NovoCodBanco = 0;

  TPanel* PanelBanco = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // CODIGO_BANCO_MODALIDADE
  TSpeedButton* SpeedButton6 = nullptr;
  TSpeedButton* SpeedButton7 = nullptr;
  TDBText* DBTextBancoModalidade = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // VALOR
  TDBComboBox* DBComboBox1 = nullptr;  // old Bradesco's modality list
  TPageControl* PageControl1 = nullptr;
  TDBRadioGroup* rgpBanrisulCamaraCompensacao = nullptr;
  TComboBox* ckb_Banrisul_tipo_chave_pix = nullptr;
  TMemo* edt_Banrisul_chave_pix = nullptr;
  TSpeedButton* B_AtualizaCadForn = nullptr;
  TSpeedButton* B_Leitor = nullptr;
  // The favoured party's controls of every page: locked when the title names a favoured party.
  std::vector<TDBEdit*> EditsFavorecido;
  std::vector<TDBRadioGroup*> TiposPessoa;
  std::vector<TSpeedButton*> PesquisasBancoFavorecido;

private:
  std::vector<TDataAware*> ligados_;
  std::vector<const char*> campos_;
  template <class T>
  T* Dado(T* c, const char* campo);
  void MontaSubpagina(TTabSheet* aba, const QString& caption, int banco);
};
