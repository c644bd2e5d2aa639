#pragma once
// The EPEC NF-e not yet authorised, of every company ("Documentos em Contingência EPEC não
// Autorizados"): the user picks some, optionally rebuilds their data, and has the manager
// of their company resolve them at the tax authority.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/C_DetailGrid5.h"
#include "platform/ui/Graphics.h"

class TQuery;
class TDataSource;
class TDBGrid;
class TRichEdit;
class TLabel;
class TButton;
class TSpeedButton;

// What the dialog uses of a manager; each manager unit installs its own.
struct TGerenciadorEPEC {
  std::function<bool()> Aberto;           // the manager's global is assigned
  std::function<void()> ReabrirSelecao;   // closes and reopens its Q_NFeSelecionada (key 1)
  std::function<void(TQuery*)> Resolver;  // its resolverNFeFacade
  std::function<TRichEdit*()> Log;        // its RichProgresso
};
void RegistrarGerenciadorEPEC(TRotaEdoc Rota, TGerenciadorEPEC Gerenciador);

class TF_eDocContingenciaEPEC : public TF_DetailGrid5 {
public:
  explicit TF_eDocContingenciaEPEC(TComponent* AOwner = nullptr);
  ~TF_eDocContingenciaEPEC() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocContingenciaEPEC"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void B_GravaClick(TObject* Sender) override;
  void b_ResolverClick(TObject* Sender);
  void b_localizaClick(TObject* Sender);

  // The manager whose EPEC entry opened the dialog, and its company: the run goes through it
  // and hands it only that company's NF-e. Without one, the current row's company chooses.
  void definirGerenciador(TRotaEdoc Rota, int CodigoEmpresa);
  void processarNotasEPEC(bool regenerate);
  static void regerarNotaEPEC(int id_nota_fiscal);
  // 0 unticks every row, 1 ticks every row, 2 inverts.
  void marcarNotas(int modo);
  void habilitarControlesEnvio(bool habilita);
  void exibirProgresso(const QString& texto, TColor cor);
  void copiarLogGerenciador(TRichEdit* origem);

  TQuery *Q_Nota, *Q_Envio;
  TDataSource* DS_Nota;
  TDBGrid* GridNotas;
  TRichEdit* RichProgresso;
  TLabel *lblEnviados, *lblAutorizados, *lblComErro;
  TSpeedButton *b_Resolver, *b_localiza;
  TButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao, *btnExportarExcel;
  bool vEnviandoSefaz = false;
  int qtdEnvio = 0;

private:
  void abrirLista();
  void mostrarContadores();
  int qtdTotal_ = 0;
  std::optional<TRotaEdoc> rotaGerenciador_;
  int empresaGerenciador_ = 0;
  std::set<int> alcancados_;  // the NF-e the manager reached in this run
  struct Dados;
  std::unique_ptr<Dados> dados_;
};
