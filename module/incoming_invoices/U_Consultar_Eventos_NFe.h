#pragma once
// The events the tax authority registered for one NF-e: the stored ones, a search that adds
// the missing ones (through the document server or the in-process components, as the
// company's MENSAGEIRO says), and the saving of chosen events' XML into a folder.
#include "module/framework/C_SingleForm.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TQuery;
class TDataSource;
class TDBGrid;
class TDBText;
class TGroupBox;
class TSpeedButton;
class TButton;

class TF_Consultar_Eventos_NFe : public TF_Single_Form {
public:
  explicit TF_Consultar_Eventos_NFe(TComponent* AOwner = nullptr);
  ~TF_Consultar_Eventos_NFe() override;
  QString ClassName() const override { return QStringLiteral("TF_Consultar_Eventos_NFe"); }

  // Creates the form owned by the application, shows it modally for the invoice and frees it.
  static void Abrir(double id_nota_fiscal);
  // Opens the invoice and its stored events and shows the form modally.
  void ConsultaEventosNFe(double id_nota_fiscal);

  void FormShow(TObject* Sender) override;
  void B_VisualizaClick(TObject* Sender);
  void B_ImprimeClick(TObject* Sender);
  void B_ExportarClick(TObject* Sender);
  void b_SelecionarTodosClick(TObject* Sender);
  void b_DesmarcarTodosClick(TObject* Sender);
  void b_InverterSelecaoClick(TObject* Sender);

  void LocalizarEventosManager();
  void LocalizarEventosComponente();
  // False, after its warning, when a document-server parameter is missing.
  bool ConfigurarServidor();

  TQuery* Q_NFe = nullptr;
  TQuery* Q_Eventos = nullptr;
  TQuery* Q_ParametrosEDoc = nullptr;
  TDataSource* DS_NFe = nullptr;
  TDataSource* DS_Eventos = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TGroupBox* GB_Cancelamento = nullptr;
  TGroupBox* GB_Eventos = nullptr;
  TSpeedButton* B_Visualiza = nullptr;
  TSpeedButton* B_Imprime = nullptr;
  TSpeedButton* B_Exportar = nullptr;
  TButton* b_SelecionarTodos = nullptr;
  TButton* b_DesmarcarTodos = nullptr;
  TButton* b_InverterSelecao = nullptr;

  QString ServerURL;

private:
  void MarcarEventos(int Modo);
  double idNotaFiscal_ = 0;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};

namespace consultareventos {

// The event records of a document-server answer: the lines at odd positions, each split at
// `delimitador` outside quotes, empty fields dropped.
std::vector<QStringList> LerRespostaServidor(const QString& resposta, QChar delimitador);

// Storing a long answer reports how far it got; answering false ends the search there (the
// events stored so far stay). Empty: a progress window with a cancel button.
using Progresso = std::function<bool(int feitos, int total)>;
void DefinirProgresso(Progresso progresso);

}  // namespace consultareventos
