/*
 * Supplies the layout tests with a fixed moment and a complete title to fill a form from.
 * RelogioFixo puts Agora in place of the program's clock for as long as it lives, so dates and
 * file names come out the same on every run. Amostra builds a new title for the given bank code,
 * with the same data for every bank; a test changes what it needs and then fills the form.
 */
#include "LayoutFixture.h"

#include "module/bank_slips/gbBancos.h"
#include "platform/rtl/SysUtils.h"

namespace gblayout_teste {

TDateTime Agora() { return EncodeDateTime(2026, 12, 14, 12, 50, 29, 0); }
RelogioFixo::RelogioFixo() { SetClock(&Agora); }
// Clears the clock rather than putting back an earlier one, so of two nested objects the inner one
// ends the fixed time for both.
RelogioFixo::~RelogioFixo() { SetClock(nullptr); }

std::unique_ptr<TgbTitulo> Amostra(const QString& banco) {
  // Runs for each sample, so the registration has to bear being repeated within one process.
  RegistraClassesBancos();
  auto t = std::make_unique<TgbTitulo>();
  TgbCedente& c = t->Cedente;
  c.ContaBancaria.Banco.SetCodigo(banco);
  c.ContaBancaria.CodigoAgencia = "1234";
  c.ContaBancaria.DigitoAgencia = "5";
  c.ContaBancaria.NumeroConta = "67890";
  c.ContaBancaria.DigitoConta = "1";
  c.ContaBancaria.CIP = "865";
  c.CodigoCedente = "1234567";
  c.DigitoCodigoCedente = "8";
  c.CodigoConvenio = "1234567";
  c.Nome = QString::fromUtf8("Frigorífico Modelo Ltda");
  c.RazaoSocial = QString::fromUtf8("Frigorífico Modelo Ltda");
  c.TipoInscricao = tiPessoaJuridica;
  c.NumeroCPFCGC = "12345678000195";
  c.EnderecoCedente = QString::fromUtf8("Rodovia BR 101, km 12 - Centro - Itajaí/SC - CEP 88300-000");
  c.Endereco.Rua = "Rodovia BR 101";
  c.Endereco.Numero = "km 12";
  c.Endereco.Bairro = "Centro";
  c.Endereco.Cidade = QString::fromUtf8("Itajaí");
  c.Endereco.Estado = "SC";
  c.Endereco.CEP = "88300000";
  TgbPessoa& s = t->Sacado;
  s.Nome = QString::fromUtf8("Açougue São João Ltda");
  s.TipoInscricao = tiPessoaJuridica;
  s.NumeroCPFCGC = "98765432000110";
  s.Endereco.Rua = "Rua das Flores";
  s.Endereco.Numero = "45";
  s.Endereco.Complemento = "Sala 2";
  s.Endereco.Bairro = "Jardim";
  s.Endereco.Cidade = "Blumenau";
  s.Endereco.Estado = "SC";
  s.Endereco.CEP = "89010000";
  t->NossoNumero = "123";
  t->NumeroDocumento = "NF9";
  t->Carteira = "109";
  t->EspecieDocumento = edDuplicataMercantil;
  t->DataDocumento = EncodeDate(2026, 12, 10);
  t->DataVencimento = EncodeDate(2027, 1, 10);
  t->ValorDocumento = 1530.75;
  t->Instrucoes.Add(QString::fromUtf8("Não receber após 30 dias do vencimento"));
  t->Instrucoes.Add("Multa de 2% após o vencimento");
  return t;
}

}  // namespace gblayout_teste
