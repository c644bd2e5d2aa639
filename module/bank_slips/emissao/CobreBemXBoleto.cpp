// Accounts that print through the bank-slip component: the account described to it, the
// title as its only charging document, printed without a preview.
#include "module/bank_slips/emissao/InstrucoesBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/files/Folders.h"
#include "platform/files/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/vendor/CobreBemX.h"

using boleto_p::Consulta;
using boleto_p::F;
using boleto_p::I;
using boleto_p::N;
using boleto_p::Nulo;
using boleto_p::S;

namespace {

// The component's settings of the installation, section "CobreBemX" of boletos.ini beside
// the executable; the SMTP password only from the environment.
struct TConfiguracaoCobreBemX {
  QString Servidor, Usuario, Senha, URLImagensCodigoBarras, URLLogotipo;
  int Porta = 25;
};

// Reads the file again on each call, so an edited setting counts from the next slip. Missing keys
// fall back to localhost, port 25 and empty texts.
TConfiguracaoCobreBemX ConfiguracaoCobreBemX() {
  const TIniFile ini(ExecutableDirectory() + QStringLiteral("boletos.ini"));
  const QString secao = QStringLiteral("CobreBemX");
  TConfiguracaoCobreBemX c;
  c.Servidor = ini.ReadString(secao, QStringLiteral("ServidorSMTP"), QStringLiteral("localhost"));
  c.Porta = ini.ReadInteger(secao, QStringLiteral("PortaSMTP"), 25);
  c.Usuario = ini.ReadString(secao, QStringLiteral("UsuarioSMTP"), QString());
  c.URLImagensCodigoBarras = ini.ReadString(secao, QStringLiteral("URLImagensCodigoBarras"), QString());
  c.URLLogotipo = ini.ReadString(secao, QStringLiteral("URLLogotipo"), QString());
  // Empty when the variable is not set; no error is raised here.
  c.Senha = qEnvironmentVariable("TAVRO_COBREBEMX_SENHA_SMTP");
  return c;
}

QString Data(TDateTime d) { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), d); }

}  // namespace

// A bank without a row gives an empty string, which PreencheDocumentoCobreBemX takes as having no
// custom layout.
QString TF_eDocImpressaoBoleto::HTMLBoletoBanco(double Banco) {
  auto q = Consulta(QStringLiteral("SELECT HTML_BOLETO_COBREBEMX FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = :BANCO"));
  q->ParamByName(QStringLiteral("BANCO")).SetAsFloat(Banco);
  q->Open();
  return q->IsEmpty() ? QString() : S(*q, "HTML_BOLETO_COBREBEMX");
}

// The order matters: both middle steps write into the account created first, and the document step
// needs it configured. Either step can leave by an exception, and then nothing is printed.
void TF_eDocImpressaoBoleto::ImprimeBoletoCobreBemX() {
  CobreBemX = cobrebemx::CriaContaCorrente();
  ConfiguraContaCobreBemX();
  PreencheDocumentoCobreBemX();
  CobreBemX->ImprimeBoletosSemPreview();
}

// Fills the account from the current row of Q_Impressao_Boleto_Laser: its identity, then the
// e-mail defaults, then the print defaults. The images folder is checked first, so a missing
// setting stops the work before anything is written.
void TF_eDocImpressaoBoleto::ConfiguraContaCobreBemX() {
  TQuery& R = *Q_Impressao_Boleto_Laser;
  TQuery& Fp = *Q_ParametrosFinanceiro;
  if (Fp.IsEmpty() || Nulo(Fp, "CAMINHO_IMAGENS_COBREBEMX")) {
    const QString texto = QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro!");
    // When printing from that screen, the text travels in the exception for the caller to handle;
    // otherwise it is shown here and Abort ends the operation without a second message.
    if (ImpressaoBoletoPelaTelaTituloReceber) throw Exception(texto);
    MessageDlg(texto + QStringLiteral(" "), mtError, {mbOK});
    Abort();
  }
  TQuery& A = *Q_AgenciaBoleto;
  // Closed first so that the query runs again with this title's account keys.
  A.Close();
  A.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetValue(F(R, "SEQ_CONTA_CORRENTE_DEFAULT").Value());
  A.ParamByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")).SetValue(F(R, "SEQ_CONTA_CORRESPONDENTE").Value());
  A.Open();
  cobrebemx::TContaCorrente& c = *CobreBemX;
  const QString digitoAgencia = A.IsEmpty() ? QString() : Trim(S(A, "DIGITO_AGENCIA_DEFAULT"));
  const QString agencia = A.IsEmpty() ? QString() : S(A, "CODIGO_AGENCIA_DEFAULT");
  // The dash appears only with a digit: 1234 and 5 give 1234-5, while a blank digit leaves 1234.
  c.Set(QStringLiteral("CodigoAgencia"), digitoAgencia.isEmpty() ? agencia : agencia + QStringLiteral("-") + digitoAgencia);
  c.Set(QStringLiteral("NumeroContaCorrente"),
        S(R, "CONTA_CORRENTE_DEFAULT") + QStringLiteral("-") + S(R, "DIGITO_CONTA_CORRENTE_DEFAULT"));
  c.Set(QStringLiteral("CodigoCedente"), Trim(S(R, "CODIGO_CEDENTE_FORMATADO")));
  // A fixed range for the account; the title's real number is set on the document in
  // PreencheDocumentoCobreBemX.
  c.Set(QStringLiteral("InicioNossoNumero"), QStringLiteral("1"));
  c.Set(QStringLiteral("FimNossoNumero"), QStringLiteral("4"));
  c.Set(QStringLiteral("ProximoNossoNumero"), QStringLiteral("2"));

  const TConfiguracaoCobreBemX cfg = ConfiguracaoCobreBemX();
  // These defaults are filled although the document itself is later given EnviaEmail 0.
  cobrebemx::TObjeto& email = c.PadroesBoleto().Objeto(QStringLiteral("PadroesBoletoEmail"));
  cobrebemx::TObjeto& smtp = email.Objeto(QStringLiteral("SMTP"));
  smtp.Set(QStringLiteral("Servidor"), cfg.Servidor);
  smtp.Set(QStringLiteral("Porta"), cfg.Porta);
  smtp.Set(QStringLiteral("Usuario"), cfg.Usuario);
  smtp.Set(QStringLiteral("Senha"), cfg.Senha);
  email.Set(QStringLiteral("URLImagensCodigoBarras"), cfg.URLImagensCodigoBarras);
  email.Set(QStringLiteral("URLLogotipo"), cfg.URLLogotipo);
  cobrebemx::TObjeto& padroesEmail = email.Objeto(QStringLiteral("PadroesEmail"));
  padroesEmail.Set(QStringLiteral("Assunto"), QStringLiteral("Boleto de Cobrança"));
  padroesEmail.Objeto(QStringLiteral("EmailFrom")).Set(QStringLiteral("Endereco"), S(R, "EMAIL_FINANCEIRO"));
  padroesEmail.Objeto(QStringLiteral("EmailFrom")).Set(QStringLiteral("Nome"), S(R, "NOME_EMPRESA"));
  padroesEmail.Set(QStringLiteral("FormaEnvio"), 0);

  QString caminho = S(Fp, "CAMINHO_IMAGENS_COBREBEMX");
  if (!caminho.endsWith(QChar('\\'))) caminho += QChar('\\');
  cobrebemx::TObjeto& impresso = c.PadroesBoleto().Objeto(QStringLiteral("PadroesBoletoImpresso"));
  CaminhoExe = caminho;
  impresso.Set(QStringLiteral("CaminhoImagensCodigoBarras"), caminho);
  // After this method the member CaminhoExe holds the logo's full path, no longer the folder.
  CaminhoExe = caminho + QStringLiteral("BannerCBX.gif");
  impresso.Set(QStringLiteral("ArquivoLogotipo"), CaminhoExe);
  impresso.Set(QStringLiteral("MargemSuperior"), 3);
}

// Builds the document in dependent steps: the teller text first, because it can decide the
// discount, then the layout, the payer, the amounts and last the bank number. A blank or zero
// number ends in Abort, so ImprimeBoletoCobreBemX does not reach the printing.
void TF_eDocImpressaoBoleto::PreencheDocumentoCobreBemX() {
  TQuery& R = *Q_Impressao_Boleto_Laser;
  cobrebemx::TContaCorrente& c = *CobreBemX;
  // This title's own teller text and its decisions, read before any document value is set.
  gbBoleto->GeraObsevacaoPadraoVariaveis = 0;
  // A value left from an earlier title would set this title's discount to zero further down.
  ObservacaoValorAbatimento = 0;
  ObservacaoDiasProtesto = 0;
  // Both a null and an unassigned variant mean that there is no correspondent.
  const bool temCorrespondente = !VarIsNull(Banco_Correspondente) && !VarIsEmpty(Banco_Correspondente);
  TQuery& O = *Q_Observacao_Banco;
  O.Close();
  // With a correspondent, the teller text is the one kept for that bank. The Variant wrapper gives
  // both branches the same type.
  O.ParamByName(QStringLiteral("BANCO")).SetValue(temCorrespondente ? Banco_Correspondente : Variant(Codigo_Banco));
  O.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetValue(F(R, "SEQ_CONTA_CORRENTE_DEFAULT").Value());
  O.Open();
  QString instrucoes;
  // Without a row or a text, instrucoes stays empty and goes to the document that way.
  if (!O.IsEmpty() && !Nulo(O, "OBSERVACAO_BOLETO"))
    instrucoes = SubstituiPlaceholders(S(O, "OBSERVACAO_BOLETO"), ValoresObservacao(), I(O, "GERAR_OBS_PADRAO_VARIAVEIS"), 0,
                                       ObservacaoValorAbatimento, ObservacaoDiasProtesto);
  O.Close();

  c.DocumentosCobranca().Clear();
  cobrebemx::TObjeto& impresso = c.PadroesBoleto().Objeto(QStringLiteral("PadroesBoletoImpresso"));
  // The layout is looked up by the bank of the title's row, even when the teller text came from a
  // correspondent.
  const QString html = HTMLBoletoBanco(N(R, "CODIGO_BANCO"));
  if (!html.isEmpty()) {
    impresso.Set(QStringLiteral("LayoutBoleto"), QStringLiteral("PadraoReciboPersonalizado"));
    impresso.Set(QStringLiteral("HTMLReciboPersonalizado"), html);
  } else {
    impresso.Set(QStringLiteral("LayoutBoleto"), QStringLiteral("CarnetReciboTopo"));
  }
  cobrebemx::TDocumento& d = c.DocumentosCobranca().Add();
  d.Set(QStringLiteral("NumeroDocumento"), NomeArquivoValido(S(R, "NUMERO_DOCUMENTO")));
  d.Set(QStringLiteral("NomeSacado"), S(R, "NOME_CLIENTE"));
  // Only F counts as a person; a blank or other type goes out as CNPJ. Both cases read the same
  // column.
  if (S(R, "TIPO_INSCRICAO") != QLatin1String("F"))
    d.Set(QStringLiteral("CNPJSacado"), S(R, "CNPJ_CLIENTE"));
  else
    d.Set(QStringLiteral("CPFSacado"), S(R, "CNPJ_CLIENTE"));
  d.Set(QStringLiteral("EnderecoSacado"), S(R, "ENDERECO"));
  d.Set(QStringLiteral("BairroSacado"), S(R, "BAIRRO"));
  d.Set(QStringLiteral("CidadeSacado"), S(R, "CIDADE"));
  d.Set(QStringLiteral("EstadoSacado"), S(R, "UF"));
  d.Set(QStringLiteral("CepSacado"), S(R, "CEP"));
  d.Set(QStringLiteral("DataDocumento"), Data(Date()));
  d.Set(QStringLiteral("DataProcessamento"), Data(Date()));
  // Without a due date the field is left unset rather than filled with a zero date.
  if (!Nulo(R, "DATA_VENCIMENTO")) d.Set(QStringLiteral("DataVencimento"), Data(F(R, "DATA_VENCIMENTO").AsDateTime()));
  d.Set(QStringLiteral("ValorDocumento"), N(R, "VALOR"));
  // MORA_DIARIA is one column with two meanings: 0.33 is a percentage per day under METODO_C and
  // an amount per day under any other method.
  const bool percentualMora = Calculo_Mora == QLatin1String("METODO_C");
  if (!percentualMora)
    d.Set(QStringLiteral("ValorJurosDiaAtraso"), N(R, "MORA_DIARIA"));
  else
    d.Set(QStringLiteral("PercentualJurosDiaAtraso"), N(R, "MORA_DIARIA"));
  // A percentage of interest just set is kept.
  if (!percentualMora) d.Set(QStringLiteral("PercentualJurosDiaAtraso"), 0);
  // The test is the reverse of the one for interest: here METODO_A marks MULTA as a percentage,
  // and any other method makes it an amount.
  if (Calculo_Multa != QLatin1String("METODO_A"))
    d.Set(QStringLiteral("valorMultaAtraso"), N(R, "MULTA"));
  else
    d.Set(QStringLiteral("PercentualMultaAtraso"), N(R, "MULTA"));
  const bool desconto = !Q_Parametros->IsEmpty() && I(*Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO") == 1;
  // The condition covers both tests before the choice. A discount of 15.00 is sent only with the
  // parameter at 1 and ObservacaoValorAbatimento at 0; if either differs, 0.0 is sent.
  d.Set(QStringLiteral("ValorDesconto"),
        !desconto || ObservacaoValorAbatimento != 0 ? 0.0 : N(R, "DESCONTO_ABATIMENTO"));
  d.Set(QStringLiteral("ValorOutrosAcrescimos"), 0);
  d.Objeto(QStringLiteral("PadroesBoleto")).Set(QStringLiteral("Demonstrativo"), QString());
  d.Objeto(QStringLiteral("PadroesBoleto")).Set(QStringLiteral("InstrucoesCaixa"), instrucoes);
  cobrebemx::TObjeto& endereco = d.AdicionaEnderecoEmail();
  endereco.Set(QStringLiteral("Nome"), d.Get(QStringLiteral("NomeSacado")));
  endereco.Set(QStringLiteral("Endereco"), QString());
  cobrebemx::TObjeto& controle = d.Objeto(QStringLiteral("ControleProcessamentoDocumento"));
  controle.Set(QStringLiteral("Imprime"), 0);
  controle.Set(QStringLiteral("EnviaEmail"), 0);
  controle.Set(QStringLiteral("GravaRemessa"), 0);
  d.Set(QStringLiteral("NossoNumero"), NumeroBoletoTitulo);
  // Read back from the document, so the checks below work on the value the component holds.
  const QString nosso = VarToStr(d.Get(QStringLiteral("NossoNumero")));
  // The mask is read as a number: with 10, a nosso of 8 characters asks for the digit and one of
  // 12 does not. A mask that is not a number reads as 0, so the digit is not requested.
  if (!nosso.isEmpty() && nosso.size() <= VarToStr(c.Get(QStringLiteral("MascaraNossoNumero"))).toInt())
    d.Set(QStringLiteral("CalculaDacNossoNumero"), true);
  // The empty test comes first so that StrToFloat is not given an empty text. A number such as 000
  // is refused as well.
  if (nosso.isEmpty() || StrToFloat(nosso) == 0) {
    Avisa(QStringLiteral("Nosso Número em branco ou Inválido (") + nosso + QStringLiteral(")"));
    Abort();
  }
}
