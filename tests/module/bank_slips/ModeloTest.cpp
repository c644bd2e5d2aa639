/*
 * Checks the bank slip code against worked figures: a bank's code and digit, the 44-digit bar
 * code, its typed line, the drawn bars and the operations that banks register. Most tests build a
 * title through the fixture's Titulo, set an amount where one matters, and call an operation that
 * is carried out by the class registered as "TgbBanco" plus the bank's code. A missing class or
 * operation shows up as an exception, whose text is compared. Tests that use the class registry
 * directly call RegistraClassesBancos first. The last tests cover a title's defaults, the fields
 * Assign leaves behind, and who owns the objects in a title list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "gbFixture.h"
#include "module/bank_slips/gbBancos.h"
#include "platform/rtl/SysUtils.h"

namespace {

using gbteste::Entrada;
using gbteste::Titulo;

// The message of the exception f raises, or a failure.
template <class F>
QString MensagemOuFalha(F&& f) {
  // Only exceptions derived from Exception are caught here; another type passes through and ends
  // the calling test.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  // ADD_FAILURE records the failure and goes on, which a function returning a value needs, since
  // the fatal ASSERT and FAIL macros only compile in void functions. The empty string returned
  // next then reaches the caller's comparison.
  ADD_FAILURE() << "no exception";
  return QString();
}

// A code is kept as its last three digits, padded with zeros: "1" becomes "001" and "1234" becomes
// "234". A code of zeros alone becomes empty.
TEST(ModeloBoleto, CodigoEDigitoDoBanco) {
  const struct {
    const char* escrito;
    const char* codigo;
  } codigos[] = {{"1", "001"}, {"1234", "234"}, {"0", ""}, {"000", ""}, {"341", "341"}};
  for (const auto& c : codigos) {
    TgbBanco b;
    // Starting from 999 shows that "0" and "000" really clear the code, not just leave a new
    // object's empty one.
    b.SetCodigo("999");
    b.SetCodigo(c.escrito);
    EXPECT_EQ(b.Codigo(), c.codigo) << c.escrito;
  }
  // The digits agree with weights 2, 3, 4 from the right and 11 minus the remainder by 11. For
  // 237: 7*2 + 3*3 + 2*4 = 31, remainder 9, digit 2. Results of 10 and 11 both become 0: 104 sums
  // to 12 and gives 10, 756 sums to 55 and gives 11. An empty code has an empty digit.
  const struct {
    const char* codigo;
    const char* digito;
  } digitos[] = {{"001", "9"}, {"033", "7"}, {"104", "0"}, {"237", "2"}, {"341", "7"}, {"756", "0"}, {"", ""}};
  for (const auto& d : digitos) {
    TgbBanco b;
    b.SetCodigo(d.codigo);
    EXPECT_EQ(b.Digito(), d.digito) << d.codigo;
  }
}

// The bar code is bank (3), currency 9, check digit, due factor (4), amount in cents (10) and the
// bank's own 25 digits. Here that is 001 9 1 1009 0000015000, then number 12345678901, agency
// 2345, assignor 67890123 and wallet 45.
TEST(ModeloBoleto, CodigoDeBarrasELinhaDoExemplo) {
  auto t = Titulo("001", {.ag = "2345", .ced = "67890123", .cart = "45", .nosso = "12345678901",
                          .venc = EncodeDate(2025, 3, 3)});
  t->ValorDocumento = 150.00;
  const auto cb = t->CodigoBarra();
  EXPECT_EQ(cb->Codigo, "00191100900000150001234567890123456789012345");
  // The typed line regroups the same digits. Its first field is 0019 plus the first five of the
  // bank's 25 digits, then a modulo 10 digit: 001912345 sums to 26, so 4. The next two fields hold
  // ten digits each plus their own digit, and the check digit, factor and amount close the line.
  EXPECT_EQ(cb->LinhaDigitavel(), "00191.23454 67890.123457 67890.123457 1 10090000015000");

  // The due date is seven days after the first one, so the factor goes from 1009 to 1016. The
  // bank's digits are wallet 109, number 12345678 and its digit 0, agency 0057, account 12345 with
  // digit 7, and 000.
  auto itau = Titulo("341", {.ag = "57", .conta = "12345", .cart = "109", .nosso = "12345678",
                             .venc = EncodeDate(2025, 3, 10)});
  itau->ValorDocumento = 123.45;
  // The amount 123.45 must come out as 0000012345, so the conversion to cents has to round and not
  // cut a binary fraction short.
  EXPECT_EQ(itau->CodigoBarra()->Codigo, "34191101600000123451091234567800057123457000");
}

// In the result 1 is a wide element and 0 a narrow one, between the start 0000 and the stop 100.
// Each pair of digits is interleaved, the first in the bars and the second in the spaces: 1 is
// 10001 and 2 is 01001, so "12" gives 1001000011. An empty code leaves just start and stop, and a
// character that is not a digit turns the whole result into "Erro".
TEST(ModeloBoleto, Codificar2de5) {
  const struct {
    const char* codigo;
    const char* elementos;
  } cases[] = {
      {"12", "00001001000011100"},
      // Odd: read as 0123; pairs 01 -> 0100101001, 23 -> 0111000010.
      {"123", "0000010010100101110000101" "00"},
      {"", "0000100"},
      {"12A4", "Erro"},
      {"1 2", "Erro"},
  };
  for (const auto& c : cases) EXPECT_EQ(Codificar2de5(c.codigo), c.elementos) << c.codigo;
}

TEST(ModeloBoleto, ImagemDasBarras) {
  TgbCobCodBar cb;
  cb.Codigo = "12";
  // 0000 1001000011 100: 5 wide, 12 narrow elements.
  const QImage img = cb.Imagem();
  // A wide element takes 3 pixels and a narrow one 1, so the image is 27 pixels wide and has no
  // margin of its own.
  EXPECT_EQ(img.width(), 5 * 3 + 12);
  EXPECT_EQ(img.height(), 50);
  EXPECT_EQ(img.pixelColor(0, 0), Qt::black);   // the start's first bar
  EXPECT_EQ(img.pixelColor(1, 49), Qt::white);  // and its first space
  // The four narrow start elements fill x 0 to 3, so the first wide bar covers x 4 to 6 and the
  // narrow space after it is x 7.
  EXPECT_EQ(img.pixelColor(4, 10), Qt::black);  // the first wide bar, 3 pixels
  EXPECT_EQ(img.pixelColor(6, 10), Qt::black);
  EXPECT_EQ(img.pixelColor(7, 10), Qt::white);

  // A code that can't be encoded still gives an image of the usual height, with a word drawn in
  // place of the bars.
  cb.Codigo = "12X";
  const QImage erro = cb.Imagem();
  EXPECT_EQ(erro.height(), 50);
  // Looking for one pixel that isn't white in the top 20 rows keeps the check independent of the
  // font installed.
  bool escrito = false;
  for (int x = 0; x < erro.width(); ++x)
    for (int y = 0; y < 20; ++y) escrito = escrito || erro.pixelColor(x, y) != Qt::white;
  EXPECT_TRUE(escrito);  // the word at the top left
  // The line of a damaged code is built from what it holds.
  EXPECT_EQ(cb.LinhaDigitavel(), "12X5. 0. 0.  ");
}

// An independent reader decodes the drawn bars, which catches an encoding that is wrong in the
// same way in the code and in the expected strings above.
TEST(ModeloBoleto, BarrasLidasPorUmLeitor) {
  const QString leitor = QStandardPaths::findExecutable("zbarimg");
  // The reader is an optional tool, so a machine without it skips the test and doesn't fail it.
  if (leitor.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  auto t = Titulo("341", {.ag = "57", .conta = "12345", .cart = "109", .nosso = "12345678",
                          .venc = EncodeDate(2025, 3, 10)});
  t->ValorDocumento = 123.45;
  const auto cb = t->CodigoBarra();
  // The sheet leaves 40 pixels free on the left and right and 10 above and below: the 50 rows
  // doubled make 100, plus 20 is the height of 120.
  const QImage barras = cb->Imagem();
  // A reader wants a quiet zone around the bars; the bars are drawn twice as wide.
  QImage folha(barras.width() * 2 + 80, 120, QImage::Format_RGB32);
  folha.fill(Qt::white);
  for (int x = 0; x < barras.width(); ++x)
    for (int y = 0; y < barras.height(); ++y)
      if (barras.pixelColor(x, y) == Qt::black)
        for (int k = 0; k < 2; ++k)
          for (int j = 0; j < 2; ++j) folha.setPixelColor(40 + 2 * x + k, 10 + 2 * y + j, Qt::black);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath("barras.png");
  ASSERT_TRUE(folha.save(png));
  QProcess p;
  // With --raw the reader prints the data without the symbol type in front, and -q silences its
  // summary, so the output is the code plus a line end that trimmed() removes.
  p.start(leitor, {"--raw", "-q", png});
  // This is also false when the program could not be started, so the output is only read after a
  // run that ended.
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), cb->Codigo);
}

// The text depends on what is missing. Without a class for the bank, the slip operations say its
// slips are not available; with a class that lacks the operation, the text names that operation.
TEST(ModeloBoleto, DespachoSemClasseOuOperacao) {
  RegistraClassesBancos();
  // A partial bank: a digit and a name only, and another with a name only.
  RegisterClass("TgbBanco998", [] {
    struct Parcial : TgbBancoClasse {
      QString ClassName() const override { return "TgbBanco998"; }
      const TgbMetodos& Metodos() const override {
        // The table is static because Metodos returns a reference, which must stay valid after the
        // bank object made by the factory is gone.
        static const TgbMetodos m = {{"CalcularDigitoNossoNumero", TOpTitulo([](TgbTitulo&) { return QString("5"); })}};
        return m;
      }
    };
    return std::make_unique<Parcial>();
  });
  RegisterClass("TgbBanco997", [] {
    struct SoNome : TgbBancoClasse {
      QString ClassName() const override { return "TgbBanco997"; }
      const TgbMetodos& Metodos() const override {
        static const TgbMetodos m = {{"GetNomeBanco", TOpNomeBanco([] { return QString("Só nome"); })}};
        return m;
      }
    };
    return std::make_unique<SoNome>();
  });
  // Bank 999 has no class, 998 lacks the name and bar code it is asked for, and 997 lacks the
  // digit. For 229 only the text says 237: the operations fail although 237 itself has a
  // registered class.
  const struct {
    const char* banco;
    int operacao;  // 0 Nome, 1 digit, 2 bar code
    const char* mensagem;
  } cases[] = {
      {"999", 0, "O banco 999 não está disponível"},
      {"999", 1, "Os boletos para o banco 999 não estão disponíveis"},
      {"999", 2, "Os boletos para o banco 999 não estão disponíveis"},
      {"998", 0, "O nome do banco 998 não está disponível"},
      {"998", 2, "A geração de código de barras para títulos do banco 998 não está disponível"},
      {"997", 1, "O cálculo do dígito do nosso número para o banco 997 não está disponível"},
      // 229 is looked up as itself and named 237 by the slip's operations.
      {"229", 0, "O banco 229 não está disponível"},
      {"229", 1, "Os boletos para o banco 237 não estão disponíveis"},
      {"229", 2, "Os boletos para o banco 237 não estão disponíveis"},
  };
  for (const auto& c : cases) {
    auto t = Titulo(c.banco);
    const QString m = MensagemOuFalha([&] {
      if (c.operacao == 0) t->Cedente.ContaBancaria.Banco.Nome();
      if (c.operacao == 1) t->CalcularDigitoNossoNumero();
      if (c.operacao == 2) t->CodigoBarra();
    });
    EXPECT_EQ(m, QString::fromUtf8(c.mensagem)) << c.banco << " " << c.operacao;
  }
  // The operations the two partial banks do have must still run, so one missing entry doesn't
  // disable the rest of the table.
  EXPECT_EQ(Titulo("998")->CalcularDigitoNossoNumero(), "5");
  EXPECT_EQ(Titulo("997")->Cedente.ContaBancaria.Banco.Nome(), QString::fromUtf8("Só nome"));
}

// The error quotes the whole padded text the digit is computed over, not just the bad field. For
// 341 that is agency 0057, account 12345, wallet 109 and number 12A45678; for 001 it is the number
// padded to eleven characters.
TEST(ModeloBoleto, NaoDigitoNomeiaBancoEValor) {
  const struct {
    const char* banco;
    Entrada in;
    const char* valor;
  } cases[] = {
      {"341", {.ag = "57", .conta = "12345", .cart = "109", .nosso = "12A45678"}, "00571234510912A45678"},
      {"001", {.ag = "12", .ced = "1", .cart = "1", .nosso = "1-2"}, "000000001-2"},
      {"453", {.ag = "1", .contrato = "X", .nosso = "1"}, "000100000000X00000001"},
      {"237", {.ag = "1", .cart = "A", .nosso = "1"}, "0A00000000001"},
  };
  for (const auto& c : cases) {
    auto t = Titulo(c.banco, c.in);
    // The bar code is built with the number's digit, so both operations have to stop with the same
    // kind of error.
    for (int op = 0; op < 2; ++op) {
      try {
        if (op == 0) t->CalcularDigitoNossoNumero();
        else t->CodigoBarra();
        ADD_FAILURE() << "no error for " << c.banco;
      } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Banco %1: ").arg(c.banco))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(c.valor)) << e.Message().toStdString();
      }
    }
  }
}

// For 021 building the bar code also fills ChaveASBACE: number 12345678, account 1234567890 with
// its digit 1, then 4, 021 and 31.
TEST(ModeloBoleto, ChaveASBACESoParaO021) {
  auto t = Titulo("021", {.conta = "1234567890", .dvconta = "1", .nosso = "12345678"});
  t->CodigoBarra();
  EXPECT_EQ(t->ChaveASBACE, "1234567812345678901402131");
  // The same title moves to another bank, and building its bar code must empty the key, or the one
  // from 021 would stay on it.
  t->Cedente.ContaBancaria.Banco.SetCodigo("341");
  t->CodigoBarra();
  EXPECT_EQ(t->ChaveASBACE, "");
}

TEST(ModeloBoleto, NomesEArquivosDosBancos) {
  // How a bank answers the two file operations: Recusa raises a text for each, RecusaOutroRetorno
  // does too but its return-file text says "remessa", Nenhum gives false without raising, and
  // Proprios has working operations that raise on empty input.
  enum Arquivos { Recusa, RecusaOutroRetorno, Nenhum, Proprios };
  // Names are compared exactly as the banks give them, with their mixed case and the leading blank
  // of 212.
  const struct {
    const char* codigo;
    const char* nome;
    Arquivos arquivos;
  } bancos[] = {
      {"001", "Banco do Brasil SA", Recusa},
      {"004", "BANCO DO NORDESTE", Recusa},
      {"021", "BANESTES", Recusa},
      {"033", "Santander", Recusa},
      {"094", "Banco FINAXIS", Nenhum},
      {"104", "Caixa Econ. Federal", Proprios},
      {"133", "CRESOL", Nenhum},
      {"208", "BTG Pactual", Nenhum},
      {"212", " Banco Original S/A", Recusa},
      {"224", "BANCO FIBRA", Nenhum},
      {"237", "BRADESCO S.A.", Nenhum},
      {"246", "ABC do Brasil", Recusa},
      {"274", "Banco BMP", Nenhum},
      {"275", "Banco Real S.A.", Recusa},
      {"329", "QI SCD", Nenhum},
      {"336", "C6 BANK", Nenhum},
      {"341", "Banco Itaú S.A.", Proprios},
      {"347", "SUDAMERIS", RecusaOutroRetorno},
      {"356", "Banco Real ABN AMRO", Recusa},
      {"399", "HSBC", Recusa},
      {"409", "UNIBANCO", Recusa},
      {"422", "Banco Safra", Recusa},
      {"453", "BANCO RURAL", Recusa},
      {"457", "UY3", Nenhum},
      {"479", "Bank Boston", Recusa},
      {"594", "ASA SCD.", Recusa},
      {"604", "BANCO INDUSTRIAL DO BRASIL", RecusaOutroRetorno},
      {"637", "Banco Sofisa S.A.", Recusa},
      {"643", "Banco Pine S/A", Recusa},
      {"653", "Banco Indusval S. A. - Voiter", Proprios},
      {"707", "DAYCOVAL", Nenhum},
      {"745", "CITIBANK", Recusa},
      {"748", "SICREDI", Nenhum},
      {"756", "SICOOB", Nenhum},
  };
  RegistraClassesBancos();
  for (const auto& b : bancos) {
    SCOPED_TRACE(b.codigo);
    const QString nome = QString::fromUtf8(b.nome);
    TgbBanco banco;
    banco.SetCodigo(b.codigo);
    EXPECT_EQ(banco.Nome(), nome);
    const TgbFabricaBanco* f = GetClass(QStringLiteral("TgbBanco") + b.codigo);
    // Fatal, because the factory is called through this pointer on the next line.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ((*f)()->ClassName(), QStringLiteral("TgbBanco") + b.codigo);

    TgbCobranca cobranca;
    TStringList linhas;
    const auto chama = [&](const char* op) {
      return ChamaBanco<TOpArquivo>(b.codigo, b.codigo, op, "%1", "%1", cobranca, linhas);
    };
    // Refusal texts end with code and name, as in "001 - Banco do Brasil SA", so a changed name
    // changes them too.
    const QString id = QStringLiteral("%1 - %2").arg(b.codigo, nome);
    switch (b.arquivos) {
      case Nenhum:
        EXPECT_FALSE(chama("GerarRemessa"));
        EXPECT_FALSE(chama("LerRetorno"));
        break;
      case Proprios:  // written and read by the bank; an empty batch or file is refused
        EXPECT_EQ(MensagemOuFalha([&] { chama("GerarRemessa"); }), QString::fromUtf8("Não há títulos para gerar remessa"));
        EXPECT_EQ(MensagemOuFalha([&] { chama("LerRetorno"); }),
                  QString::fromUtf8("O retorno está vazio. Não há dados para processar"));
        break;
      case Recusa:
      case RecusaOutroRetorno:
        EXPECT_EQ(MensagemOuFalha([&] { chama("GerarRemessa"); }),
                  QString::fromUtf8("Geração de arquivo remessa não está disponível para o banco ") + id);
        EXPECT_EQ(MensagemOuFalha([&] { chama("LerRetorno"); }),
                  QString::fromUtf8(b.arquivos == Recusa ? "Processamento de arquivo retorno não está disponível para o banco "
                                                         : "Processamento de arquivo remessa não está disponível para o banco ") +
                      id);
        break;
    }
    // Whatever the outcome, the failed or refused calls leave no line behind in the list passed to
    // them.
    EXPECT_TRUE(linhas.Count() == 0);
  }
}

// The result is the day of the year followed by the last digit of the year, as a plain number
// without padding: day 69 of 2025 gives 695, and day 1 of 2026 gives 16.
TEST(ModeloBoleto, DataJulianoDo399) {
  RegistraClassesBancos();
  const struct {
    TDateTime data;
    int juliano;
  } cases[] = {
      {EncodeDate(2025, 3, 10), 695},  // day 69 of 2025
      {EncodeDate(2026, 1, 1), 16},
      {EncodeDate(2024, 12, 31), 3664},  // leap year: day 366
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChamaBanco<TOpDataJuliano>("399", "399", "DataJuliano", "%1", "%1", c.data), c.juliano);
}

// Code that builds a title without setting these fields gets these values, so changing one changes
// its slips.
TEST(ModeloBoleto, PadroesDoTitulo) {
  TgbTitulo t;
  EXPECT_EQ(t.LocalPagamento, QString::fromUtf8("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"));
  EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
  EXPECT_EQ(t.EspecieDocumento, edRecibo);
  EXPECT_EQ(t.AceiteDocumento, adNao);
  EXPECT_EQ(t.ImprimeComprovanteEntrega, aNao);
  EXPECT_EQ(t.ImprimeFichaRegistro, tNao);
  EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
  EXPECT_EQ(t.CobrancaRegistrada, 1);
  EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
  EXPECT_TRUE(t.OcorrenciaOriginal.isEmpty() && t.NossoNumero.isEmpty());
  TgbCobranca c;
  EXPECT_EQ(c.LayoutArquivo, laCNAB400);
  EXPECT_EQ(c.TipoMovimento, tmRetorno);
}

// The values set on a differ from a new title's defaults, such as CobrancaRegistrada 0 against 1,
// so a field that Assign misses shows up as a default in b.
TEST(ModeloBoleto, AssignCopiaOQueDeveCopiar) {
  TgbTitulo a;
  a.NossoNumero = "123";
  a.Carteira = "9";
  a.DataVencimento = EncodeDate(2025, 3, 3);
  a.ValorDocumento = 10.5;
  a.ValorOutrosCreditos = 1.25;
  a.Instrucoes.Add("linha 1");
  a.Parcela = "2";
  a.CobrancaRegistrada = 0;
  a.GeraObsevacaoPadraoVariaveis = 1;
  a.EspecieDocumento = edFatura;
  a.Cedente.Nome = "Emitente";
  a.Cedente.CodigoCedente = "77";
  a.Cedente.Cedente7posicoes = true;
  // This and CodigoEmpresaBanco stay behind although their neighbours in Cedente are copied; the
  // same goes for the last three fields set on the bank account.
  a.Cedente.IdentificacaoEmpresa = "ID";
  a.Cedente.CodigoEmpresaBanco = "EMP";
  a.Cedente.Endereco.CEP = "01310100";
  a.Cedente.ContaBancaria.Banco.SetCodigo("341");
  a.Cedente.ContaBancaria.NumeroConta = "12345";
  a.Cedente.ContaBancaria.BancoCorrespondente = "422";
  a.Cedente.ContaBancaria.CIP = "130";
  a.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
  a.Sacado.NumeroCPFCGC = "12345678901";
  a.SacadoAvalista.Nome = "Avalista";
  // Left alone by Assign.
  a.DataJuliana = "695";
  a.ChaveASBACE = "chave";
  a.EmissaoQrCode.ChavePIX = "pix";
  a.QRCodePix.QrCode = "qr";
  a.TipoImpressaoBoleto = 1;

  // The target is new, so the checks under "Not copied" show that the source's values don't
  // arrive, not that Assign would clear values already there.
  TgbTitulo b;
  b.Assign(a);
  EXPECT_EQ(b.NossoNumero, "123");
  EXPECT_EQ(b.Carteira, "9");
  EXPECT_EQ(b.DataVencimento, a.DataVencimento);
  EXPECT_EQ(b.ValorDocumento, 10.5);
  EXPECT_EQ(b.ValorOutrosCreditos, 1.25);
  EXPECT_EQ(b.Instrucoes.Text(), a.Instrucoes.Text());
  EXPECT_EQ(b.Parcela, "2");
  EXPECT_EQ(b.CobrancaRegistrada, 0);
  EXPECT_EQ(b.GeraObsevacaoPadraoVariaveis, 1);
  EXPECT_EQ(b.EspecieDocumento, edFatura);
  EXPECT_EQ(b.Cedente.Nome, "Emitente");
  EXPECT_EQ(b.Cedente.CodigoCedente, "77");
  EXPECT_TRUE(b.Cedente.Cedente7posicoes);
  EXPECT_EQ(b.Cedente.Endereco.CEP, "01310100");
  EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "341");
  EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "12345");
  EXPECT_EQ(b.Sacado.NumeroCPFCGC, "12345678901");
  EXPECT_EQ(b.SacadoAvalista.Nome, "Avalista");
  // Not copied.
  EXPECT_EQ(b.Cedente.IdentificacaoEmpresa, "");
  EXPECT_EQ(b.Cedente.CodigoEmpresaBanco, "");
  EXPECT_EQ(b.Cedente.ContaBancaria.BancoCorrespondente, "");
  EXPECT_EQ(b.Cedente.ContaBancaria.CIP, "");
  EXPECT_EQ(b.Cedente.ContaBancaria.ImprimirDigitoBoleto, 0);
  EXPECT_EQ(b.DataJuliana, "");
  EXPECT_EQ(b.ChaveASBACE, "");
  EXPECT_EQ(b.EmissaoQrCode.ChavePIX, "");
  EXPECT_EQ(b.QRCodePix.QrCode, "");
  EXPECT_EQ(b.TipoImpressaoBoleto, 0);
}

// Adds nothing to its base; it gives FindInstanceOf a second type to tell apart.
class TituloDerivado : public TgbTitulo {};

// Add with a reference stores a copy, while Insert and SetItem with a pointer store that very
// object and the list takes it over. The contents go from one copy to proprio and the copy, then
// to proprio, the copy and derivado.
TEST(ModeloBoleto, ListaDeTitulos) {
  TgbTituloList lista;
  TgbTitulo meu;
  meu.NossoNumero = "1";
  EXPECT_EQ(lista.Add(meu), 0);
  meu.NossoNumero = "2";  // the list holds a copy
  EXPECT_EQ(lista[0]->NossoNumero, "1");
  EXPECT_NE(lista[0], &meu);

  auto* proprio = new TgbTitulo;
  lista.Insert(0, proprio);  // the object itself
  EXPECT_EQ(lista[0], proprio);
  EXPECT_EQ(lista.IndexOf(proprio), 0);
  EXPECT_EQ(lista.IndexOf(&meu), -1);

  auto* derivado = new TituloDerivado;
  EXPECT_EQ(lista.Add(meu), 2);
  lista.SetItem(2, derivado);
  EXPECT_EQ(lista[2], derivado);
  EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(), 2);
  // With true only the exact class matches, with false a derived one does too, and the number is
  // the index where the search starts. So (false, 2) accepts derivado at 2, and a start of 3, past
  // the end, gives -1.
  EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(true), 0);
  EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(true, 1), 1);
  EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(false, 2), 2);
  EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(true, 3), -1);

  // Remove returns the index the object had and deletes it, so proprio must not be used after this
  // line.
  EXPECT_EQ(lista.Remove(proprio), 0);  // freed with it
  EXPECT_EQ(lista.Count(), 2);
  // meu was only ever copied in, so its address is not in the list and nothing is removed.
  EXPECT_EQ(lista.Remove(&meu), -1);
  EXPECT_THROW(lista.GetItem(5), EListError);
}

}  // namespace
