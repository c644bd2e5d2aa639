/*
 * Declares the CT-e voiding form on top of TF_DetailGrid5, whose FormShow and B_GravaClick it
 * overrides. Queries, data sources and controls are reached through public pointers, while the
 * storage behind dados_ stays hidden in the nested Dados.
 */
#pragma once
// Number voiding of CT-e ("Inutilização CTe") for an issuing carrier of a chosen company, over
// the document server only.
#include <QString>

#include <memory>

#include "module/framework/C_DetailGrid5.h"

// Forward declarations are enough here because the class holds these types only as pointers; a
// member held by value would need the full header.
class TQuery;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TEdit;
class TLabel;
class TSpeedButton;

class TF_Inutilizacao_CTe : public TF_DetailGrid5 {
public:
  explicit TF_Inutilizacao_CTe(TComponent* AOwner = nullptr);
  ~TF_Inutilizacao_CTe() override;
  QString ClassName() const override { return QStringLiteral("TF_Inutilizacao_CTe"); }

  // An issuer (entity code) chosen before the dialog shows.
  void fncSetEmitente(double pEmitente);
  void gerenciaChamadaInutilizacao(double codigoEmpresa, double id_entidade) {}
  void FormShow(TObject* Sender) override;
  void B_GravaClick(TObject* Sender) override;
  void inutiliza();
  void setarEmitenteDefault();
  void edtEmitenteExit(TObject* Sender);
  void sbEmitenteClick(TObject* Sender);
  void DBLookupComboBox1CloseUp(TObject* Sender);

  TQuery *Q_inutilizacaoCTe, *Q_Inutilizacoes, *Q_Empresas;
  TDataSource *DS_inutilizacaoCTe, *DS_Inutilizacoes, *DS_Empresas;
  TDBLookupComboBox* DBLookupComboBox1;
  TEdit* edtEmitente;
  TSpeedButton* sbEmitente;
  TLabel* lblNomeEmitente;
  TDBEdit *edtSerie, *edtFaixaInicial, *edtFaixaFinal, *edtMotivo;
  TDBGrid* GridInutilizacoes;

private:
  int empresa() const;
  void atualizarLista();
  void enviarInutilizacao(const QString& ini, const QString& fin, int empresa, const QString& serie, const QString& motivo);
  void emEdicao();
  double emitenteDado_ = 0;
  double emitenteDefault_ = 0;
  struct Dados;
  // Dados is incomplete in this header, so the constructor and destructor have to be defined where
  // its full definition is visible, or unique_ptr cannot delete it.
  std::unique_ptr<Dados> dados_;
};

extern TF_Inutilizacao_CTe* F_Inutilizacao_CTe;
