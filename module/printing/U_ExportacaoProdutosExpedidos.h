#pragma once
// "Exportação de Produtos Expedidos": moves the shipped boxes (box lines) of a cancelled NF-e's
// sales order to the order of the new billing, and back when the cancellation is undone. Each
// order is looked up here first and through the database link "@MASTER" when not found; the
// move statement follows where the two orders are. The cancellation dialogs reach it through
// ITransferenciaExpedicao (registered by this unit).
#include <QString>

#include "module/framework/C_SingleForm.h"

class TQuery;
class TDataSource;
class TDBGrid;
class TLabel;
class TNumEdit;
class TPanel;
class TSpeedButton;
class TButton;

class TF_ExportacaoProdutosExpedidos : public TF_Single_Form {
public:
  explicit TF_ExportacaoProdutosExpedidos(TComponent* AOwner = nullptr);
  ~TF_ExportacaoProdutosExpedidos() override;
  QString ClassName() const override { return QStringLiteral("TF_ExportacaoProdutosExpedidos"); }

  // Both orders non-zero: loads them, tests the origin for composite or similar products and,
  // unless an undo runs, shows the form modally. vFinalizadaTransferencia says how it ended.
  void SetarPedidoOrigemDestino(double AOrigem, double ADestino);
  // Moves the boxes back from the destination without showing the form; False after the error
  // box when a composite or similar origin still has boxes on the destination.
  bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino);
  bool vFinalizadaTransferencia = false;

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action);

  // Exits of the edits (orders, then items), as leaving them runs them.
  void edtPedidoOrigemExit();
  void edtPedidoDestinoExit();
  void edtItemOrigemExit();
  void edtItemDestinoExit();
  void AtualizaBotoesTransferencia();
  // Source list to target list; nTodos 0 the selected boxes, 1 all to the destination, 2 all back.
  void TransfereCaixas(bool paraDestino, bool todos);

  // Form state.
  double pedidoOrigemAntigo = 0, pedidoDestinoAntigo = 0;
  double nSeqItemPedidoOrigem = 0, nSeqItemPedidoDestino = 0;
  int nTodos = 0;
  QString link_PedidoOrigem, link_PedidoDestino;  // "LOCAL" or "REMOTO"
  bool vSimilarComposicao = false;
  bool vDesfazerTransferenciaPedido = false;

  TPanel *pnlPedidoOrigem = nullptr, *pnlPedidoDestino = nullptr, *pnlBotoes = nullptr;
  TNumEdit *edtPedidoOrigem = nullptr, *edtPedidoDestino = nullptr, *edtItemOrigem = nullptr, *edtItemDestino = nullptr;
  TSpeedButton *btnPesquisaPedidoOrigem = nullptr, *btnPesquisaPedidoDestino = nullptr, *btnPesquisaItemOrigem = nullptr,
               *btnPesquisaItemDestino = nullptr;
  TLabel *lblClienteOrigem = nullptr, *lblClienteDestino = nullptr, *lblItemOrigem = nullptr, *lblItemDestino = nullptr;
  TButton *btnOrigemDestino = nullptr, *btnOrigemDestinoTodos = nullptr, *btnDestinoOrigem = nullptr,
          *btnDestinoOrigemTodos = nullptr;
  TDBGrid *grdOrigem = nullptr, *grdDestino = nullptr;
  TQuery *Q_Origem = nullptr, *Q_Destino = nullptr;
  TDataSource *DS_Origem = nullptr, *DS_Destino = nullptr;

private:
  void montar();
  void montarLado(bool origem);
  bool LocalizaPedido(bool origem);
  bool EscolheItem(bool origem);
  bool ComSimilarComposicao(double pedido, bool remoto, QString* mensagem);
  void Pesquisa(bool origem, bool pedido);
  void AbreLista(bool origem);
};

extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;
