#pragma once
// The correction-letter list of a company that signs and sends its documents itself: the
// server list with the document server replaced by the company's in-process NF-e component
// (consultation, the event, the letter's PDF and its e-mail).
#include "module/edoc_control/U_CartaCorrecaoEletronica.h"

#include <memory>

struct TRetornoManager;
namespace vendor {
class TComponenteNFe;
}

class TF_CartaCorrecaoEletronicaComponente : public TF_CartaCorrecaoEletronica {
public:
  explicit TF_CartaCorrecaoEletronicaComponente(TComponent* AOwner = nullptr);
  ~TF_CartaCorrecaoEletronicaComponente() override;
  QString ClassName() const override { return QStringLiteral("TF_CartaCorrecaoEletronicaComponente"); }

  void enviarCCE(TObject* Sender) override;
  void consultarNFeManagerEdoc() override;
  void FormShow(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void B_FiltroClick(TObject* Sender) override;
  void B_PrintClick(TObject* Sender) override;
  void SetParametroMensageiro(const QString& vparam) override { v_mensageiro = vparam; }

  // The database's description of a document-state letter.
  QString descricaoSituacao(const QString& situacao);
  TRetornoManager formatarRetornoConsulta(double id_documento, const TRetornoManager& retorno);
  void validaRetornoTratado(const TRetornoManager& retSefaz, const QString& tipo);

  std::unique_ptr<vendor::TComponenteNFe> spdNFe;
  QString v_mensageiro;

protected:
  TValores& Valores() override;
  void PreparaEmail() override;
  void EnviaEmail(const QString& endereco) override;

private:
  // The current letter's XML in the temporary folder as the key + ".xml"; returns its name.
  QString GravaXmlTemporario();
  QString pdf_, xml_;
};

