/*
 * Gives the bank slip tests their sample slip, a fixed file date and helpers to read, write and
 * check files. Titulo fills a slip with constant data, Retorno finds a fixture by name, and Linhas
 * and ConfereRegistro take a written file apart record by record. The helpers report problems
 * through gtest, so they have to run inside a test.
 */
#include "gbCobrancaFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include "module/bank_slips/gbBancos.h"
#include "platform/rtl/SysUtils.h"

namespace gbcob {

// Registers the bank classes on each call, so the registration has to stand repetition. Codes
// other than "104" get the second set of account data, with no agency digit.
std::unique_ptr<TgbTitulo> Titulo(const QString& banco) {
  RegistraClassesBancos();
  auto t = std::make_unique<TgbTitulo>();
  TgbCedente& c = t->Cedente;
  c.TipoInscricao = tiPessoaJuridica;
  c.NumeroCPFCGC = "12345678000195";
  c.Nome = QString::fromUtf8("Frigorífico Exemplo Ltda");
  TgbContaBancaria& cb = c.ContaBancaria;
  cb.Banco.SetCodigo(banco);
  if (banco == "104") {
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    cb.CodigoAgencia = "1234";
    cb.DigitoAgencia = "5";
    cb.NumeroConta = "5678";
    cb.DigitoConta = "9";
  } else {
    c.CodigoCedente = "12345";
    c.DigitoCodigoCedente = "6";
    cb.CodigoAgencia = "57";
    cb.NumeroConta = "12345";
    cb.DigitoConta = "7";
  }
  t->SeuNumero = "NF1234-1";
  t->NossoNumero = "12345678";
  t->Carteira = "109";
  t->NumeroDocumento = "1234/1";
  t->EspecieDocumento = edDuplicataMercantil;
  t->AceiteDocumento = adSim;
  t->DataDocumento = EncodeDate(2025, 3, 1);
  t->DataVencimento = EncodeDate(2025, 3, 10);
  t->ValorDocumento = 123.45;
  t->ValorMoraJuros = 0.50;
  TgbPessoa& s = t->Sacado;
  s.TipoInscricao = tiPessoaFisica;
  s.NumeroCPFCGC = "12345678909";
  s.Nome = QString::fromUtf8("José da Silva");
  s.Endereco.Rua = "Rua das Flores";
  s.Endereco.Numero = "100";
  s.Endereco.Complemento = "Sala 2";
  s.Endereco.Bairro = "Centro";
  s.Endereco.CEP = "88010";
  s.Endereco.Cidade = QString::fromUtf8("Florianópolis");
  s.Endereco.Estado = "SC";
  return t;
}

TDateTime DataArquivo() { return EncodeDateTime(2025, 3, 15, 10, 20, 30, 0); }

// Positions count from 1 and include both ends. The fields must follow one another without gaps,
// so a 240 record ends with proxima at 241.
void ConfereRegistro(const QString& linha, int tamanho, std::initializer_list<Campo> campos) {
  EXPECT_EQ(linha.size(), tamanho);
  int proxima = 1;
  for (const Campo& c : campos) {
    EXPECT_EQ(c.de, proxima) << "o campo " << c.de << "-" << c.ate << " não segue o anterior";
    EXPECT_EQ(c.texto.size(), c.ate - c.de + 1) << "largura do campo " << c.de << "-" << c.ate;
    EXPECT_EQ(linha.mid(c.de - 1, c.ate - c.de + 1), c.texto) << "posições " << c.de << "-" << c.ate;
    proxima = c.ate + 1;
  }
  EXPECT_EQ(proxima, tamanho + 1) << "a tabela não cobre o registro inteiro";
}

// A file that cannot be opened and an empty one look the same to the caller.
QByteArray Le(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

// The file is closed on return, so it can be read straight away.
void Grava(const QString& arquivo, const QByteArray& dados) {
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(dados);
}

QStringList Linhas(const QString& arquivo) {
  const QByteArray d = Le(arquivo);
  EXPECT_TRUE(d.endsWith("\r\n"));
  QStringList l = QString::fromLatin1(d).split(QStringLiteral("\r\n"));
  // The split leaves an empty string after the final CR LF.
  l.removeLast();
  return l;
}

QString Retorno(const QString& nome) {
  return QStringLiteral(TAVRO_SOURCE_ROOT "/tests/module/bank_slips/retornos/") + nome;
}

}  // namespace gbcob
