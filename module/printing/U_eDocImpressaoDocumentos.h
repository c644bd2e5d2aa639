#pragma once
// "Impressão de Documentos" of CT-e: for the CT-e listed under IN-list key 16 by a manager, the
// documents that go with a transport: the contract with the subcontracted carrier and the
// carrier's declaration (document models filled once per CT-e, key 17 holding that CT-e), and
// the freight letter and the trip's refuelling report, which the opening manager prints.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "module/framework/C_Print_Form5.h"

class TQuery;
class TCheckBox;

class TF_eDocImpressaoDocumentos : public TF_Print_Form5 {
public:
  // The manager's own reports, called with true to print and false to preview.
  struct TGerenciador {
    std::function<void(bool)> imprimeCartaFrete;
    std::function<void(bool)> previewAbastecimentoViagem;
  };

  explicit TF_eDocImpressaoDocumentos(TComponent* AOwner = nullptr, TGerenciador Gerenciador = {});
  ~TF_eDocImpressaoDocumentos() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocImpressaoDocumentos"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender);
  // Both buttons: B_Imprime prints, any other sender previews.
  void B_VisualizaClick(TObject* Sender) override;

  // The model's statements as run-time datasets ("RBspd_" + NOME), details following their
  // master's row; removed again by LiberaConsultas.
  void CriaConsultas(const QString& Motor, int Id);
  void LiberaConsultas(int Id);
  // A run-time dataset by name; nullptr when absent.
  TQuery* Consulta(const QString& nome) const;

  TCheckBox* chkCartaFrete;
  TCheckBox* chkAbastecimento;
  TCheckBox* chkContrato;
  TCheckBox* chkDeclaracao;
  TQuery* ppQ_Reports;

  // The word processor found when the form was shown: "NENHUM" or "OPENOFFICE".
  QString Software;
  // Documents made in the current run.
  int cont = 0;
  QString DiretorioTemp;
  // The filled copies of the last run, in order, and the PDF its preview showed.
  QStringList DocOpenOffice;
  QString UltimoPdf;
  // The waits between looks at the print queue (milliseconds); tests replace it.
  std::function<void(int)> Aguardar;

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
  void documento(bool imprimir);
  void editor(bool imprimir, int id);
  void relatorio(bool imprimir, int id);
  void refrescaDetalhes(TQuery& mestre, const QString& nome);
};

extern TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos;

// A manager's "Documentos" of CT-e: the form, owned by the manager, over the CT-e under key 16,
// shown modally and released.
void MostraDocumentosCTe(TComponent* Gerenciador, TF_eDocImpressaoDocumentos::TGerenciador Operacoes);
