#pragma once
// The bank-slip form: issues, stores and prints the slips of receivable titles for the
// e-document managers. Used as a service object, never shown in these runs.
#include <array>
#include <memory>

#include "module/framework/C_Filter.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

class TQuery;
class TgbTitulo;

enum TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

// One generated slip as it is stored.
struct TBoletoGerado {
  QString Caminho, Origem;
  double SequencialTitulo = 0, Valor = 0;
  QString Justificativa, LinhaDigitavel;
  std::array<QString, 8> Linhas;
  QString LocalPagamento;  // its first 70 characters
  QStringList Mensagem;    // the instruction lines of the rendering
  QString QrCode, IdLocation, Location, IdTX, ChavePix;
};

class TF_eDocImpressaoBoleto : public TFilter {
 public:
  explicit TF_eDocImpressaoBoleto(TComponent* AOwner = nullptr);
  ~TF_eDocImpressaoBoleto() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocImpressaoBoleto"); }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);

  void SetEnviaBoletoApenasSeNaoExistir(int Value) { FEnviaBoletoApenasSeNaoExistir = Value; }

  bool ExisteBoletoGerado(double SequencialTitulo);
  // Draws the current title's (Seq_Titulo) nosso número in its own transaction.
  QString GeraNossoNumero();
  bool VerificaFaixaNossoNumero(const Variant& Banco, const Variant& Conta);
  // The slip row and the title's update are written together or not at all.
  bool GravaBoletoGerado(const TBoletoGerado& B);
  QString carregarBoleto(double SequencialTitulo);
  bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar);
  bool ImprimeBoletosGerados(const TStringList& Boletos);

  double Empresa = 0;
  int FEnviaBoletoApenasSeNaoExistir = 0;
  int Imprimir = 1;
  int Faturamento = 0;
  int NotaDevolucao = 0;
  double ID_SERASA_PEFIN_ITEM = 0;
  bool ImpressaoBoletoPelaTelaTituloReceber = false;
  bool VDivergenciaHomologacao = false;
  QString V_PostoAgencia, V_DadosAgenciaBoleto, V_ObservacaoBoleto;
  QString Calculo_Mora, Calculo_Multa, Metodo_Faturamento;
  QString NumeroBoletoTitulo;
  double Seq_Titulo = 0, Codigo_Banco = 0;
  Variant Banco_Correspondente, conta_correspondente;
  double banco_NN = 0, sequencial_conta = 0;
  int ObservacaoValorAbatimento = 0, ObservacaoDiasProtesto = 0;
  Variant CobreBemX, CaminhoExe;

  std::unique_ptr<TgbTitulo> gbBoleto;

 private:
  // A box, or an exception with the same text from the receivable-title screen.
  void Avisa(const QString& Texto, bool Informacao = false);
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;
