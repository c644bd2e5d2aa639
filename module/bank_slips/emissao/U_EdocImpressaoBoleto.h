#pragma once
// The bank-slip form: issues, stores and prints the slips of receivable titles for the
// e-document managers. Used as a service object, never shown in these runs.
#include <array>
#include <functional>
#include <memory>

#include "module/framework/C_Filter.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

class TButton;
class TDataSet;
class TF_Notify;
class TQuery;
class TgbTitulo;
class TppReport;
struct TValoresObservacao;
namespace cobrebemx {
class TContaCorrente;
}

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

  // The entry of the managers: origin and operation by the manager on screen, then one run.
  bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel,
                              bool SomenteGerado);
  // One issuing run over the invoices (Origem "A", key 9) or titles (key 10) listed.
  bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, TDateTime DataBase,
                   const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel,
                   bool SomenteGerado);
  // Queues the e-mail of one title's slip (the stored one when Caminho is empty).
  bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
  bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar) {
    return GerarNotificacaoEnvioBoleto(SequencialTitulo, QString(), Enviar);
  }

  // The entity's finance ("FI") addresses joined with ";".
  QString EmailsFinanceirosEntidade(const Variant& IdEntidade);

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
  // The bank-slip component of the title printed through it, and its image folder.
  std::shared_ptr<cobrebemx::TContaCorrente> CobreBemX;
  QString CaminhoExe;

  QString sql_boleto_laser, sql_boleto_avulso;

  TButton* b_Sair = nullptr;            // closes the form
  TButton* B_ImpressaoLaser = nullptr;  // never shown
  void B_ImpressaoLaserClick(TObject*) {}

  std::unique_ptr<TgbTitulo> gbBoleto;
  // Asks the PIX service for the slip's location (the library's GerarLocationPix); tests put
  // a fake service here.
  std::function<void(TgbTitulo&)> SolicitaLocationPix;

  std::unique_ptr<TQuery> Q_Impressao_Boleto_Laser, Q_Impressao_Boleto_Avulsa_Laser, Q_Parametros,
      Q_ParametrosFinanceiro, Q_DadosCedente, Q_Observacao_Banco, Q_AgenciaBoleto, Q_ParametrosCobranca,
      Q_Duplicata, qryDadosEmail, qryEntidade;
  // The duplicate report over Q_Duplicata (the managers fill key 8, open it and preview).
  std::unique_ptr<TppReport> ppRpDuplicata;

 private:
  // The notification queue of the slip e-mails, built at the first e-mail and kept for the
  // next: a run queues one e-mail per slip.
  std::unique_ptr<TF_Notify> Notify;
  // A box, or an exception with the same text from the receivable-title screen.
  void Avisa(const QString& Texto, bool Informacao = false);
  // A slip object with the form's design-time values, for each title anew.
  void NovoBoleto();
  // The slip of the current row of the slip query, instruction lines included.
  void PreencheBoleto(int OpcaoValor);
  // The bank's observation with its values; sets ObservacaoBoleto and the two flags.
  bool AdicionaObservacao(int OpcaoValor);
  // The settings guard for the current row and, when it found divergences, the refusal with
  // its report; also when the guard raised, before the exception goes on.
  void VerificaHomologacao();
  void RecusaDivergenciaHomologacao();
  void AbreDadosCedente(double EmpresaLocal);
  // The values the observation's placeholders stand for, of the current title.
  TValoresObservacao ValoresObservacao();
  // The title through the bank-slip component.
  void ImprimeBoletoCobreBemX();
  void ConfiguraContaCobreBemX();
  void PreencheDocumentoCobreBemX();
  QString HTMLBoletoBanco(double Banco);

  QString ObservacaoBoleto;  // the current title's observation after its placeholders
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

// The design of the duplicate report: two copies per title, over the given rows.
void MontaRelatorioDuplicata(TppReport& Relatorio, TDataSet* Dados);
