// A 10 000-slip remittance written and a 10 000-detail return read, per layout.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Times bank files of 10 000 slips in the 400- and 240-column layouts. remessa fills one
// TgbCobranca beforehand and times GerarRemessa; retorno writes a file composed by arquivoRetorno
// to disk, then times LerRetorno with a check of the slip count. Both report slips as items
// processed, so the results read as slips per second.
constexpr int kTitulos = 10000;

// What the slips have in common is set once; the loop changes the two numbers and the value.
void preenche(TgbCobranca& cob, const QString& banco) {
  TgbTitulo t;
  t.Cedente.TipoInscricao = tiPessoaJuridica;
  t.Cedente.NumeroCPFCGC = "12345678000195";
  t.Cedente.Nome = QString::fromUtf8("Frigorífico Exemplo Ltda");
  t.Cedente.CodigoCedente = "123456";
  t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
  t.Cedente.ContaBancaria.CodigoAgencia = "1234";
  t.Cedente.ContaBancaria.NumeroConta = "5678";
  t.Cedente.ContaBancaria.DigitoConta = "9";
  t.Carteira = "1";
  t.DataDocumento = EncodeDate(2025, 3, 1);
  t.DataVencimento = EncodeDate(2025, 3, 10);
  t.Sacado.Nome = QString::fromUtf8("José da Silva");
  t.Sacado.NumeroCPFCGC = "12345678909";
  t.Sacado.Endereco.Rua = "Rua das Flores";
  t.Sacado.Endereco.Cidade = QString::fromUtf8("Florianópolis");
  for (int i = 0; i < kTitulos; ++i) {
    t.NossoNumero = QString::number(100000 + i);
    t.SeuNumero = QString::number(i);
    // One cent more per slip: 100.00 for the first, 199.99 for the last.
    t.ValorDocumento = 100 + i / 100.0;
    cob.Titulos.Add(t);
  }
}

void remessa(benchmark::State& state, const char* banco, TLayoutArquivo layout) {
  RegistraClassesBancos();
  QTemporaryDir dir;
  TgbCobranca cob;
  cob.NomeArquivo = dir.filePath("remessa.rem");
  cob.LayoutArquivo = layout;
  cob.DataArquivo = EncodeDate(2025, 3, 15);
  preenche(cob, banco);
  for (auto _ : state) benchmark::DoNotOptimize(cob.GerarRemessa());
  state.SetItemsProcessed(state.iterations() * kTitulos);
}

// Overwrites text from column `de`, counted from 1 as in the bank layouts: column 143 is index
// 142. The line comes by value, so the caller's zero line stays intact, and its length is kept as
// long as the text fits.
QString campo(QString linha, int de, const char* texto) { return linha.replace(de - 1, int(strlen(texto)), texto); }

// A return whose numeric fields are zeros: every detail is read whole.
QByteArray arquivoRetorno(bool cnab240) {
  QByteArray d;
  // Latin-1 gives one byte per character, so columns in the string are columns in the file.
  const auto add = [&d](const QString& l) { d += l.toLatin1() + "\r\n"; };
  if (cnab240) {
    const QString z(240, u'0');
    add(campo(campo(z, 1, "10400000"), 143, "2"));
    add(campo(campo(z, 1, "10400011T01"), 192, "15032025"));
    for (int i = 0; i < kTitulos; ++i) {
      // A slip takes two lines, T and U, so 20 000 detail lines must be read back as 10 000 slips.
      add(campo(campo(z, 1, "1040001300001T"), 16, "06"));
      add(campo(z, 1, "1040001300002U"));
    }
    add(campo(z, 1, "10400015"));
    add(campo(z, 1, "10499999"));
  } else {
    const QString z(400, u'0');
    add(campo(campo(z, 1, "02RETORNO01COBRANCA"), 77, "341"));
    for (int i = 0; i < kTitulos; ++i) add(campo(campo(z, 1, "1"), 109, "06"));
    add(campo(z, 1, "9"));
  }
  return d;
}

void retorno(benchmark::State& state, bool cnab240) {
  RegistraClassesBancos();
  QTemporaryDir dir;
  TgbCobranca cob;
  cob.NomeArquivo = dir.filePath("retorno.ret");
  QFile f(cob.NomeArquivo);
  // SkipWithError does not leave the function; it makes the timed loop below end without running
  // its body.
  if (!f.open(QIODevice::WriteOnly)) state.SkipWithError("no file");
  f.write(arquivoRetorno(cnab240));
  // Closing flushes the file, so LerRetorno finds it whole.
  f.close();
  for (auto _ : state) {
    benchmark::DoNotOptimize(cob.LerRetorno());
    // The same object reads the file in every pass, so a reading that added to the earlier slips
    // would fail here from the second pass on.
    if (cob.Titulos.Count() != kTitulos) state.SkipWithError("slips missing");
  }
  state.SetItemsProcessed(state.iterations() * kTitulos);
}

}  // namespace

BENCHMARK_CAPTURE(remessa, cnab400_341, "341", laCNAB400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(remessa, cnab400_104, "104", laCNAB400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(remessa, cnab240_104, "104", laCNAB240)->Unit(benchmark::kMillisecond);
// The bank in the name comes from the lines arquivoRetorno writes; the argument picks the layout.
BENCHMARK_CAPTURE(retorno, cnab400_341, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(retorno, cnab240_104, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
