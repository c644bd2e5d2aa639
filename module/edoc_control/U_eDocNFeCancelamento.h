#pragma once
// The cancellation dialog of the e-document managers: the justification and, for invoices of
// a romaneio whose boxes were shipped by reader, the motive, the closed physical reception or
// the destination order that receives the boxes (through the shipped-box transfer form).
#include <functional>
#include <memory>

#include "module/framework/C_SingleForm.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

class TQuery;
class TDataSource;
class TMemo;
class TPanel;
class TRadioButton;
class TEdit;
class TSpeedButton;
class TButton;
class TCheckBox;
class TGroupBox;
class TDBGrid;
class TLabel;

// The shipped-box transfer form, which its own unit registers: moves the boxes of the origin
// order's items to the destination order, or moves them back.
class ITransferenciaExpedicao {
public:
  virtual ~ITransferenciaExpedicao() = default;
  // Shows the form modally.
  virtual void SetarPedidoOrigemDestino(double AOrigem, double ADestino) = 0;
  virtual bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) = 0;
  virtual bool vFinalizadaTransferencia() const = 0;
};
using TCriaTransferenciaExpedicao = std::function<std::unique_ptr<ITransferenciaExpedicao>(TComponent* owner)>;
// Returns the creator it replaces, so that a test can put it back.
TCriaTransferenciaExpedicao RegistrarTransferenciaExpedicao(TCriaTransferenciaExpedicao cria);

class TF_eDocNFeCancelamento : public TF_Single_Form5 {
public:
  // The caller's selected documents and sales parameters, its romaneio flag (billing mode) and
  // the report, kept with the dialog.
  TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                         bool pTabRomaneioVisible, TNotifyEvent pProcedure);
  ~TF_eDocNFeCancelamento() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocNFeCancelamento"); }

  void validaReimpressao(const QString& tipo);
  void informacoesCancelamento(TObject* sender);
  void validaJustificativa(const QString& justificativa);
  void ValidarRecepcaoFisica();
  void ValidaPedidoDestino();
  bool ValidaPedido(double vOldDestino, double vDestino, double vOrigem);

  void FormShow(TObject* Sender) override;
  void B_SairClick(TObject* Sender) override;  // "&Sair"
  void SpeedButton3Click(TObject* Sender);     // "&OK"

  QString vMotivoCancelamento = QStringLiteral("D");
  int vRecepcaoFisica = 0, vPedidoDestino = 0, vQtdNfeSelecComLeitor = 0;
  bool vExistePedidoItensLeitor = false, vConfirma = false;
  double oldPedido = 0, newPedido = 0;
  bool vExigeRecepcaoFisicaDesistencia = false, vNotaFaturamento = false, vRecepcaoAutomatica = false,
       vVariosDocumentosComLeitor = false;
  int imprime = 0, vReimprime = 0;
  bool vCancelar = false;

  TSpeedButton* SpeedButton3 = nullptr;  // "&Sair"; B_Sair is "&OK"
  TPanel *pnlJustificativa = nullptr, *pnlMotivoCancelamento = nullptr, *pnlRecepcaoFisica = nullptr,
         *pnlPedidoDestino = nullptr, *pnlRealizouTransferencia = nullptr, *pnlDocumentosItensLeitor = nullptr;
  TMemo* MemoJustificativaCancelamento = nullptr;
  TRadioButton *rdbDesistenciaVenda = nullptr, *rdbNovoFaturamento = nullptr;
  TEdit *edtRecepcaoFisica = nullptr, *edtPedidoDestino = nullptr;
  TSpeedButton *spBtnPesquisaRecepFisica = nullptr, *spBtnPesquisaPedidoDestino = nullptr;
  TButton* btnTranferenciaExpedicao = nullptr;
  TCheckBox* ckbRealizaTransferencia = nullptr;
  TGroupBox* gbDocumentos = nullptr;
  TDBGrid* cxGrid2 = nullptr;
  TDataSource* dtsDocumentosComLeitor = nullptr;

protected:
  // The twin's plain constructor; it sets its sources with definirOrigem.
  explicit TF_eDocNFeCancelamento(TComponent* AOwner);
  // The twin of the document-server manager reports through the manager instead.
  virtual void informar(bool ok);
  // Part of the base's destruction, so a flag and not a virtual.
  bool informaNaDestruicao_ = true;
  TQuery* selecionadas() const { return vQ_NFeSelecionada; }
  TQuery* parametrosVendas() const { return vQ_ParametrosVendas; }
  void definirOrigem(TQuery* selecionadas, TQuery* parametros, bool romaneio);
  void carregarDadosCancelamento();
  void removerFiltro();
  // The searches' statements: the receptions the check accepts for the current row's invoice,
  // newest first; the company's approved orders with a shipping list and no shipped box,
  // highest first.
  QString sqlPesquisaRecepcaoFisica() const;
  QString sqlPesquisaPedidoDestino() const;

private:
  void montar();
  void verificarItensLeitor();
  void contarNFeComLeitor();
  void configurarMotivoCancelamento();
  void habilitarControlesMotivo();
  void exibirControlesTransferencia();
  bool validarTransferenciaConcluida();
  bool desfazerTransferencias();
  bool desfazerTransferenciaPedido(double AOrigem, double ADestino);
  void rdbClick(bool desistencia);
  void edtPedidoDestinoExit();
  void btnTranferenciaExpedicaoClick();
  void transferirLinha();
  void mostrarPainelDocumentos(bool v);
  Variant pesquisar(const QString& sql, int campo);
  void pesquisarNoCampo(TEdit* campo, const QString& sql, int padrao, void (TF_eDocNFeCancelamento::*saida)());
  void pesquisarNaLinha(const char* coluna, const QString& sql);
  void teclaNaGrade(Word& Key);
  void arrumar();
  bool aberta() const;
  double linha(const char* campo) const;

  TQuery* vQ_NFeSelecionada = nullptr;
  TQuery* vQ_ParametrosVendas = nullptr;
  bool vTabRomaneioVisible = false;
  TNotifyEvent pProcedure_;
  bool semConferencia_ = false;  // the rows' checks wait (the filter removed, a cell written)
};

extern TF_eDocNFeCancelamento* F_eDocNFeCancelamento;
