#pragma once
// The in-memory bank slip: issuer, payer and guarantor with address and account, the title's
// numbers, dates, amounts and instructions, its PIX data, the 44-digit bar code with its typed
// line and bar image, and the check-digit and text routines that the bank rules share. What
// depends on the bank lives in one bank class per bank (banks/), found by name.

#include <QString>
#include <memory>
#include <typeinfo>
#include <vector>

#include "module/framework/U_Utilitarios.h"  // Modulo11: one routine for both callers
#include "platform/pix/PixSchemas.h"          // the complete charge of TConsultaImediata
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Controls.h"

class QImage;
class TgbCobCodBar;

using TEstado = QString;  // at most 2 characters
using TCEP = QString;     // at most 8 characters

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
  edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa, edCosseguros,
  edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicataMercantil,
  edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico,
  edDuplicataServicoIndicacao, edFatura, edLetraCambio, edMensalidadeEscolar,
  edNotaCreditoComercial, edNotaCreditoExportacao, edNotaCreditoIndustrial, edNotaCreditoRural,
  edNotaDebito, edNotaPromissoria, edNotaPromissoriaRural, edNotaSeguro, edOutros,
  edParcelaConsorcio, edRecibo, edTriplicataMercantil, edTriplicataServico, edWarrant
};

// Remittance commands first (14), then return occurrences (57).
enum TTipoOcorrencia {
  toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta, toRemessaConcederAbatimento,
  toRemessaCancelarAbatimento, toRemessaConcederDesconto, toRemessaCancelarDesconto,
  toRemessaAlterarVencimento, toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
  toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
  toRemessaOutrasOcorrencias, toRetornoRegistroConfirmado, toRetornoRegistroRecusado,
  toRetornoComandoRecusado, toRetornoLiquidado, toRetornoLiquidadoEmCartorio,
  toRetornoLiquidadoParcialmente, toRetornoLiquidadoSaldoRestante, toRetornoLiquidadoSemRegistro,
  toRetornoLiquidadoPorConta, toRetornoBaixaSolicitada, toRetornoBaixado,
  toRetornoBaixadoPorDevolucao, toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto,
  toRetornoRecebimentoInstrucaoBaixar, toRetornoBaixaOuLiquidacaoEstornada, toRetornoTituloEmSer,
  toRetornoRecebimentoInstrucaoConcederAbatimento, toRetornoAbatimentoConcedido,
  toRetornoRecebimentoInstrucaoCancelarAbatimento, toRetornoAbatimentoCancelado,
  toRetornoRecebimentoInstrucaoConcederDesconto, toRetornoDescontoConcedido,
  toRetornoRecebimentoInstrucaoCancelarDesconto, toRetornoDescontoCancelado,
  toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
  toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
  toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa,
  toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
  toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
  toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
  toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
  toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
  toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
  toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
  toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
  toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto, toRetornoDespesasSustacaoProtesto,
  toRetornoDebitoCustasAntecipadas, toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
  toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas, toRetornoAcertoDepositaria,
  toRetornoOutrasOcorrencias
};

// ---------------------------------------------------------------- people and accounts

class TgbBanco {
 public:
  // Right-aligned in three zero-filled positions (its last three characters); "000" clears.
  void SetCodigo(const QString& Value);
  const QString& Codigo() const { return codigo_; }
  QString Digito() const;  // Modulo11 of the code with weight 9; empty without a code
  QString Nome() const;    // the bank class's GetNomeBanco
  void Assign(const TgbBanco& Source) { SetCodigo(Source.Codigo()); }

 private:
  QString codigo_;
};

class TgbEndereco {
 public:
  QString Rua, Numero, Complemento, Bairro, Cidade, EMail;
  TEstado Estado;
  TCEP CEP;
  void Assign(const TgbEndereco& Source);
};

class TgbContaBancaria {
 public:
  TgbBanco Banco;
  QString CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
  QString BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente,
      NumeroContaCorrespondente, DigitoContaCorrespondente;
  QString CIP, NomeCliente, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato,
      BoletoResponsabilidade;
  int ImprimirDigitoBoleto = 0;  // 1 prints the nosso número with its check digit
  int NossoNumeroRegraPadrao = 0;
  // The correspondent fields, CIP, BoletoResponsabilidade and the two flags stay.
  void Assign(const TgbContaBancaria& Source);
};

class TgbPessoa {
 public:
  virtual ~TgbPessoa() = default;
  TTipoInscricao TipoInscricao = tiPessoaFisica;
  QString NumeroCPFCGC, Nome, RazaoSocial, EnderecoCedente;
  TgbEndereco Endereco;
  TgbContaBancaria ContaBancaria;
  void Assign(const TgbPessoa& Source);
};

class TgbCedente : public TgbPessoa {
 public:
  QString CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente,
      DigitoCodigoCedente, LinhaDigitavelRecibPagador;
  bool Cedente7posicoes = false;
  // Adds the issuer's codes; IdentificacaoEmpresa and CodigoEmpresaBanco stay.
  void Assign(const TgbCedente& Source);
};

// ---------------------------------------------------------------- PIX data of a slip

class TEmissaoQrCode {
 public:
  int Gerar = 0;  // 1: the slip carries a PIX charge
  QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
  int Ambiente = 0;
  int TimeOut = 0;  // milliseconds
  double CodigoBanco = 0;
  QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
  QString CompradorDocumento, CompradorNome;
  TDateTime Vencimento;
  int DiasPagarAposVenc = 0;
  double ValorOriginal = 0, ValorAbatimento = 0;
  int MultaModaliade = 0, JurosModaliade = 0, DescontoModaliade = 0;
  double MultaValorPerc = 0, JurosValorPerc = 0, DescontoValorPerc = 0;
  int TempoExpiracao = 0;  // seconds
  bool AlterarValor = false;
  QString QrCode;  // the QR-code text
  QString idLocation, Location, TXID;
};

class TQrCodePIX {
 public:
  QString idLocation, Location, QrCode, IdTX;
};

class TPagamentoPix {
 public:
  QString endToEndId;
  double Valor = 0;
  TDateTime DataHora;
  int Status = 0;       // the charge status of the PIX service
  QByteArray Retorno;   // 8-bit text
};

class TConsultaImediata {
 public:
  TQrCodePIX QrCodePIX;
  pix::TACBrPIXCobCompleta CobCompleta;
  TPagamentoPix DadosPagamento;
  QString ConsultaJson, RetornoJson;
};

// ---------------------------------------------------------------- the slip

class TgbTitulo : public TComponent {
 public:
  explicit TgbTitulo(TComponent* AOwner = nullptr);
  ~TgbTitulo() override;
  QString ClassName() const override { return QStringLiteral("TgbTitulo"); }

  TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
  QString OcorrenciaOriginal, MotivoRejeicaoComando;
  QString LocalPagamento;
  TgbCedente Cedente;
  TgbPessoa Sacado;
  TgbPessoa SacadoAvalista;
  QString SeuNumero, NossoNumero, NumeroDocumento, Carteira;
  TAceiteDocumento AceiteDocumento = adNao;
  TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
  TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
  TEspecieDocumento EspecieDocumento = edRecibo;
  TDateTime DataProcessamento, DataDocumento, DataVencimento, DataOcorrencia, DataCredito,
      DataAbatimento, DataDesconto, DataMoraJuros, DataProtesto, DataBaixa;
  // Currency amounts.
  double ValorDocumento = 0, DescontoAbatimento = 0, ValorCobrado = 0, ValorDespesaCobranca = 0,
         ValorAbatimento = 0, ValorDesconto = 0, ValorMoraJuros = 0, ValorIOF = 0,
         ValorOutrasDespesas = 0, ValorOutrosCreditos = 0;
  TStringList Instrucoes;
  int TipoIdentificadorBoleto = 4;
  int CobrancaRegistrada = 1;  // 1 registered collection
  QString Parcela;
  QString DataJuliana;  // due date in the Julian form some banks use
  QString ChaveASBACE;  // written by CodigoBarra for bank 021
  TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
  int GeraObsevacaoPadraoVariaveis = 0;
  TEmissaoQrCode EmissaoQrCode;

  TQrCodePIX QRCodePix;  // the PIX result
  int TipoImpressaoBoleto = 0;

  // Leaves DataJuliana, ChaveASBACE, the PIX request and result and TipoImpressaoBoleto.
  void Assign(const TgbTitulo& ATitulo);

  QString CalcularDigitoNossoNumero();
  QString DigitoNossoNumero() { return CalcularDigitoNossoNumero(); }
  // A new bar code of the title; for bank 021 its free field is kept in ChaveASBACE,
  // for any other bank ChaveASBACE is cleared.
  std::unique_ptr<TgbCobCodBar> CodigoBarra();

  // Output of the slip (layouts/SaidaBoleto.cpp): the form of the title's bank, filled, in
  // the preview, on the printer or in a PDF in the temporary folder (its path; Operacao
  // "I..." also prints it, "V..." previews it). MensagemInstrucao gets the instruction lines
  // of the payer's receipt. The images are page 1 of the common form and its compensation
  // slip.
  void Visualizar();
  void Imprimir();
  QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, TStringList& MensagemInstrucao);
  QImage ImagemBoleto();
  QImage ImagemFichaCompensacao();
  QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3);
  // "Tit" + nosso número + document number + the digits of the date and time + ".pdf"; what a
  // file name cannot hold becomes "-".
  QString NomeArquivoPDF() const;
  // PIX charge of the slip (bank_slips/pix); each returns this title's QRCodePix.
  TQrCodePIX* GerarLocationPix();
  TQrCodePIX* GerarCobrancaPix();
  TQrCodePIX* GerarCobrancaImediataPix();
  TQrCodePIX* ConsultarLocation();
  std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId();
};

// ---------------------------------------------------------------- bar code

class TgbCobCodBar {
 public:
  QString Codigo;                 // 44 digits
  QString LinhaDigitavel() const;  // 47 digits in five fields
  QImage Imagem() const;           // interleaved 2 of 5, 50 pixels high
};

// Interleaved 2 of 5 elements ("1" wide, "0" narrow) with start and stop, or "Erro".
QString Codificar2de5(const QString& Codigo);

// ---------------------------------------------------------------- lists of slips

class TgbTituloList {
 public:
  int Count() const { return static_cast<int>(itens_.size()); }
  // Adds a copy made with Assign; the caller keeps its own title.
  int Add(const TgbTitulo& ATitulo);
  // Store the given title itself; the list frees it.
  void Insert(int Index, TgbTitulo* ATitulo);
  void SetItem(int Index, TgbTitulo* ATitulo);
  TgbTitulo* GetItem(int Index) const;
  TgbTitulo* operator[](int Index) const { return GetItem(Index); }
  int Remove(TgbTitulo* ATitulo);  // frees it; the former index or -1
  int IndexOf(const TgbTitulo* ATitulo) const;
  // The first index from AStartAt whose title is exactly T, or T or a descendant; -1.
  template <class T>
  int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
    for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
      TgbTitulo* t = itens_[size_t(i)].get();
      if (AExact ? typeid(*t) == typeid(T) : dynamic_cast<T*>(t) != nullptr) return i;
    }
    return -1;
  }

 private:
  std::vector<std::unique_ptr<TgbTitulo>> itens_;
};

class TgbCobranca : public TComponent {
 public:
  explicit TgbCobranca(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  QString ClassName() const override { return QStringLiteral("TgbCobranca"); }
  QString NomeArquivo;
  int NumeroArquivo = 0;
  TDateTime DataArquivo;
  TLayoutArquivo LayoutArquivo = laCNAB400;
  TTipoMovimento TipoMovimento = tmRetorno;
  TgbTituloList Titulos;

  // Writes the remittance file NomeArquivo through the bank of the first title; an existing
  // file is replaced only when the bank's operation succeeded.
  bool GerarRemessa();
  // Reads the return file NomeArquivo into Titulos: the layout and the bank from its first
  // line; false for a file of fewer than three lines. A refused file leaves Titulos empty.
  bool LerRetorno();
  // The readable report of the batch, a new list of lines.
  std::unique_ptr<TStringList> GerarRelatorio();
  std::unique_ptr<TStringList> Relatorio() { return GerarRelatorio(); }
};

// ---------------------------------------------------------------- shared routines
// Check digits take texts of decimal digits; any other character raises EConvertError
// naming the text. Modulo11 (highest weight, bare remainder) is the framework's.

// Valor itself when it holds digits only; else the conversion error naming it.
const QString& ExigeDigitos(const QString& Valor);
QString CalcularFatorVencimento(TDateTime DataVencimento);
QString Modulo10(const QString& Valor);
QString Modulo11Simples(const QString& Valor);
// Remainder 0 gives 1, remainder 1 gives 0, any other r gives 11 - r (or r with Resto).
QString Modulo11Variante(const QString& Valor, int Base, bool Resto);
// Weights "019731973197319731973" from the left; the sum modulo 10 (up to 21 digits).
QString Modulo10Pesos1973(const QString& Valor);
// Upper-cased, trimmed, outside the 94 allowed characters replaced (accents by their
// letter, the rest by a blank), then exactly Tamanho characters: the first ones followed by
// the fill (PreencherDireita) or the fill followed by the last ones.
QString Formatar(const QString& Texto, int Tamanho, bool PreencherDireita = true,
                 QChar Preenchimento = u' ');
QString FormatarComMascara(const QString& Mascara, const QString& Texto);
// Drops every character before the first "-" or digit 1 to 9.
QString TirarZerosEsquerda(const QString& Texto);
