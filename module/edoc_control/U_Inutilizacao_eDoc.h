#pragma once
// Number voiding ("Inutilização") of NF-e, or NFS-e when the manager marks it so: the range
// goes to the tax authority through the in-process components or through the document
// server, by the company's MENSAGEIRO, and is stored with its protocol when accepted.
#include <QString>

#include <functional>
#include <memory>

#include "module/framework/C_DetailGrid5.h"

struct TRetornoManager;
class TQuery;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TComboBox;

// The components' voiding of an NF-e range for a company (the components manager's unit
// installs it); none installed: the voiding says it is not installed.
using TInutilizacaoComponentes =
    std::function<TRetornoManager(int pCodigoEmpresa, const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                  const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                  const QString& aJustificativa)>;
// Gives back the one it replaces.
TInutilizacaoComponentes RegistrarInutilizacaoComponentes(TInutilizacaoComponentes Inutiliza);

namespace inutilizacao {
// The server's answer rule: a refusal holds "EXCEPTION", or "REJEICAO" in upper case, or
// lacks "|102|" in upper case.
bool Recusada(const QString& retorno);
// A refusal's text: the answer without its first two comma-separated fields.
QString TextoRecusa(const QString& retorno);
struct TRespostaInutilizacao {
  QString protocolo, retorno;
};
// An accepted answer: the protocol first, then (NF-e) the text after the next comma or
// (CT-e) the text after the next blank-separated word.
TRespostaInutilizacao LerResposta(const QString& retorno, bool cte);
// The checks both dialogs make before sending: the range and series filled in, then (after
// the CT-e issuer's check) the range's order and the motive's length.
void ValidarCampos(TQuery& q);
void ValidarFaixaMotivo(TQuery& q);
}  // namespace inutilizacao

class TF_Inutilizacao_eDoc : public TF_DetailGrid5 {
public:
  explicit TF_Inutilizacao_eDoc(TComponent* AOwner = nullptr);
  ~TF_Inutilizacao_eDoc() override;
  QString ClassName() const override { return QStringLiteral("TF_Inutilizacao_eDoc"); }

  // 1 marks NFS-e, 0 NF-e.
  void setarTipoInutilizacao(double pnota_servico_eletronica);
  // The company of the manager that opens the dialog: its list, route, settings and rows. The
  // logged-in company stands only when no manager gave one.
  void definirEmpresa(int CodigoEmpresa);
  void FormShow(TObject* Sender) override;
  void B_GravaClick(TObject* Sender) override;
  void inutiliza();
  void validaException(const QString& retorno);
  void validaRetornoInutilizacao(const QString& retorno);
  void setarProtocolo(const QString& protocolo);
  void setarRetorno(const QString& retorno);

  TQuery *Q_inutilizacaoEdoc, *Q_Inutilizacoes;
  TDataSource *DS_inutilizacaoEdoc, *DS_Inutilizacoes;
  TDBEdit *edtSerie, *edtFaixaInicial, *edtFaixaFinal, *edtMotivo;
  TComboBox* cmbOperacao;
  TDBGrid* GridInutilizacoes;

private:
  void enviarInutilizacao(const QString& ini, const QString& fin, int empresa, const QString& serie, const QString& motivo);
  void gravarXmlInutilizacao(double id, const QString& xml);
  void armazenarFaixa();
  void reabrir();
  int empresa() const;
  int empresa_ = 0;
  double tipo_ = 0;
  QString protocolo_, retorno_;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};
