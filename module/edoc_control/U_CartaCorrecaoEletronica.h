#pragma once
// The correction letters (CC-e, event 110110) of one authorised NF-e of a company that works
// through the document server: the list, a new letter sent to the server and stored with its
// protocol, its XML e-mailed to the recipient through the server, the preview and the print
// dialog.
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/C_EntryGrid5.h"
#include "platform/ui/Graphics.h"

#include <memory>

class TQuery;
class TDataSource;
class TDBGrid;
class TDBText;
class TLabel;
class TMenuItem;
class TF_CartaCorrecaoEletronicaDetalhe;
namespace edoc {
class TClienteEdoc;
}

class TF_CartaCorrecaoEletronica : public TF_EntryGrid5, public IImplementsCCe {
public:
  explicit TF_CartaCorrecaoEletronica(TComponent* AOwner = nullptr);
  ~TF_CartaCorrecaoEletronica() override;
  QString ClassName() const override { return QStringLiteral("TF_CartaCorrecaoEletronica"); }

  // IImplementsCCe
  void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) override;
  void enviarCCE(TObject* Sender) override;
  void enviarCCE(double, QString&, bool&) override {}
  void EnviarXMLCCeDestinatario(bool reenviandoEmail) override;
  void SetParametroMensageiro(const QString&) override {}

  // "135" when the last send stored an authorised letter; empty otherwise.
  QString getcStat() const;
  // True when the last e-mail run sent the XML.
  bool getcStatusEmail() const;

  virtual void consultarNFeManagerEdoc();
  void setarParametrosCookie();
  void validaRetorno(const QString& retorno, const QString& tipo);
  void validaException(const QString& retorno);
  // The text as the server takes it: letters, digits, blanks and the allowed signs; a
  // carriage return becomes two blanks, anything else is dropped.
  static QString removeCaracteresEnter(const QString& texto);
  void exibirLog(const QString& texto, TColor cor);
  void Atualiza_Tela();
  void setaLabelsNotaEntradaSaida(short tipoDocumento);

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void B_FiltroClick(TObject* Sender) override;  // preview
  void B_PrintClick(TObject* Sender) override;   // print dialog
  void B_Pesquisa_PrincipalClick(TObject* Sender);  // e-mail again

  // The client the list and its print dialog reach the server through.
  edoc::TClienteEdoc& IdHTTP1();

  TQuery* Q_NFe = nullptr;
  TQuery* Q_buscaEvento = nullptr;
  TQuery* Q_Parametros = nullptr;
  TQuery* Q_ParametrosEdoc = nullptr;
  TQuery* Q_DadosEmail = nullptr;
  TQuery* Q_UsuarioPreferencias = nullptr;
  TDataSource* DS_NFe = nullptr;
  TDBGrid* cxGrid1DBTableView1 = nullptr;
  TLabel* lblCodigoEntidade = nullptr;
  TLabel* lblDataSaidaEntrada = nullptr;
  TMenuItem* ReenviarEmail1 = nullptr;
  TMenuItem* Preview1 = nullptr;

  short idEvento = 0;
  QString ServerURL;
  QString Delimitador;

protected:
  // The components variant: its extra columns of Q_NFe, and no claim on the server list's global.
  TF_CartaCorrecaoEletronica(TComponent* AOwner, const QString& colunasExtras);
  // The e-mail of the current letter: what is made once, then one message per address.
  virtual void PreparaEmail() {}
  virtual void EnviaEmail(const QString& endereco);
  // What the list keeps between its steps, one set for every list of its kind.
  struct TValores {
    QString statusWord, mensagem, protocolo, terceiro, cStat;
    bool emailEnviado = false;
  };
  virtual TValores& Valores();
  // Builds the form; the component variant adds its own queries' columns.
  void Monta(const QString& colunasExtras);
  // The letters of the NF-e stored so far.
  short QuantidadeCartas();
  int Empresa();
  QString Chave();
  // Opens Q_NFe for the NF-e.
  void AbreNFe(double id);
  // The letter's row in a transaction: key, insert, the protocol when authorised, commit.
  // Returns the new key.
  double GravaCarta(const QString& xml, bool autorizada, bool protocoloNaLinha);
  // Steps of a failed send that leaves the dialog open.
  void FalhaEnvio(const QString& erro);
  // The stamp of the last e-mail on the current letter.
  void CarimbaEmail();
  void ReabreNaCarta(double idCarta);

  TF_CartaCorrecaoEletronicaDetalhe* Detalhe = nullptr;

private:
  struct Dados;
  std::unique_ptr<Dados> dados_;
};

extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica;
extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronicaComponente;

// The list of a company that works through the in-process components (owned by `Owner`);
// the browse opens it when the company is not routed to the document server.
std::unique_ptr<TF_CartaCorrecaoEletronica> CriarListaCCeComponentes(TComponent* Owner);
