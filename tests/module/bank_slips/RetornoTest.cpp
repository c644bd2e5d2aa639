// Return files written by hand from the layouts' tables, read through the collection into
// slips field by field, and the files the reading refuses.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "gbCobrancaFixture.h"
#include "module/bank_slips/gbBancos.h"
#include "platform/rtl/SysUtils.h"

namespace {

using gbcob::Mensagem;

// The module's start-up registers the bank classes; so does this file.
const bool kBancos = (RegistraClassesBancos(), true);

// What a slip read from a return holds; "" and 0 where the layout reads nothing.
struct LidoRetorno {
  // The tables below fill this struct by position, so the order of the members is part of every
  // row. A member moved among the doubles would still compile and would compare amounts against
  // the wrong field.
  TTipoOcorrencia ocorrencia;
  QString motivo, seuNumero, nossoNumero, carteira;
  TEspecieDocumento especie;
  // A row writes 0 where no date is expected on the slip, as with the due date in both CNAB400
  // tests.
  TDateTime vencimento, credito;
  double valor, despesa, iof, abatimento, desconto, mora, outrasDespesas, outrosCreditos;
  TTipoInscricao tipoCedente;
  QString docCedente, nomeCedente, codigoCedente, digitoCedente, banco, agencia, digitoAgencia, conta,
      digitoConta;
  TTipoInscricao tipoSacado;
  QString docSacado, nomeSacado;
};

// Slips are matched to rows by position, so the order of the file counts. The count is asserted
// first, which keeps the indexing below within the list. A failed ASSERT leaves just this
// function, and the calling test goes on.
void ConfereRetorno(const TgbCobranca& c, std::initializer_list<LidoRetorno> esperados) {
  ASSERT_EQ(c.Titulos.Count(), int(esperados.size()));
  int i = 0;
  for (const LidoRetorno& e : esperados) {
    // The number shown counts from 1, because i still holds the index of the current slip here and
    // moves on in the next statement.
    SCOPED_TRACE("título " + std::to_string(i + 1));
    const TgbTitulo& t = *c.Titulos[i++];
    EXPECT_EQ(t.TipoOcorrencia, e.ocorrencia);
    EXPECT_EQ(t.MotivoRejeicaoComando, e.motivo);
    EXPECT_EQ(t.SeuNumero, e.seuNumero);
    EXPECT_EQ(t.NossoNumero, e.nossoNumero);
    EXPECT_EQ(t.Carteira, e.carteira);
    EXPECT_EQ(t.EspecieDocumento, e.especie);
    EXPECT_EQ(t.DataVencimento, e.vencimento);
    EXPECT_EQ(t.DataCredito, e.credito);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so an amount computed
    // from digits still matches the decimal literal of the row.
    EXPECT_DOUBLE_EQ(t.ValorDocumento, e.valor);
    EXPECT_DOUBLE_EQ(t.ValorDespesaCobranca, e.despesa);
    EXPECT_DOUBLE_EQ(t.ValorIOF, e.iof);
    EXPECT_DOUBLE_EQ(t.ValorAbatimento, e.abatimento);
    EXPECT_DOUBLE_EQ(t.ValorDesconto, e.desconto);
    EXPECT_DOUBLE_EQ(t.ValorMoraJuros, e.mora);
    EXPECT_DOUBLE_EQ(t.ValorOutrasDespesas, e.outrasDespesas);
    EXPECT_DOUBLE_EQ(t.ValorOutrosCreditos, e.outrosCreditos);
    const TgbCedente& ced = t.Cedente;
    EXPECT_EQ(ced.TipoInscricao, e.tipoCedente);
    EXPECT_EQ(ced.NumeroCPFCGC, e.docCedente);
    EXPECT_EQ(ced.Nome, e.nomeCedente);
    EXPECT_EQ(ced.CodigoCedente, e.codigoCedente);
    EXPECT_EQ(ced.DigitoCodigoCedente, e.digitoCedente);
    EXPECT_EQ(ced.ContaBancaria.Banco.Codigo(), e.banco);
    EXPECT_EQ(ced.ContaBancaria.CodigoAgencia, e.agencia);
    EXPECT_EQ(ced.ContaBancaria.DigitoAgencia, e.digitoAgencia);
    EXPECT_EQ(ced.ContaBancaria.NumeroConta, e.conta);
    EXPECT_EQ(ced.ContaBancaria.DigitoConta, e.digitoConta);
    EXPECT_EQ(t.Sacado.TipoInscricao, e.tipoSacado);
    EXPECT_EQ(t.Sacado.NumeroCPFCGC, e.docSacado);
    EXPECT_EQ(t.Sacado.Nome, e.nomeSacado);
  }
}

// Pads to the width of a field that comes back with its blanks: "NF1234-1" has 8 characters and
// gets 17 blanks to make 25. Text longer than n is not cut.
QString P(const char* s, int n) { return QString::fromLatin1(s).leftJustified(n, u' '); }

// A fixture read once as written (CR LF) and once with LF alone.
struct Leitura {
  // Holds the copy that is read and deletes it when the Leitura goes away, so the fixture itself
  // is not touched.
  QTemporaryDir dir;
  TgbCobranca cob;
  // Copies the fixture into the temporary folder, with its line ends changed if asked, and returns
  // what LerRetorno answers. This method hides gbcob::Le inside the struct, which is why the call
  // below is qualified.
  bool Le(const QString& fixture, bool soLF) {
    QByteArray d = gbcob::Le(gbcob::Retorno(fixture));
    EXPECT_FALSE(d.isEmpty()) << fixture.toStdString();
    // Record lengths are counted between line ends, so both forms have to give the same records of
    // 240 or 400 characters.
    if (soLF) d.replace("\r\n", "\n");
    cob.NomeArquivo = dir.filePath(fixture);
    gbcob::Grava(cob.NomeArquivo, d);
    cob.Titulos.Add(TgbTitulo());  // what a reading finds is all that stays
    return cob.LerRetorno();
  }
};

TEST(RetornoCNAB400, Banco341CampoACampo) {
  for (bool soLF : {false, true}) {
    SCOPED_TRACE(soLF ? "LF" : "CR LF");
    Leitura r;
    // Both settings contradict the file that is about to be read, so the checks after the reading
    // pass only if LerRetorno sets the layout and the kind of movement itself.
    r.cob.TipoMovimento = tmRemessa;
    r.cob.LayoutArquivo = laCNAB240;
    ASSERT_TRUE(r.Le("itau341.ret", soLF));
    EXPECT_EQ(r.cob.LayoutArquivo, laCNAB400);
    EXPECT_EQ(r.cob.TipoMovimento, tmRetorno);
    EXPECT_EQ(r.cob.DataArquivo, EncodeDate(2025, 3, 15));
    EXPECT_EQ(r.cob.NumeroArquivo, 42);
    // The beneficiary's name is expected without trailing blanks, while SeuNumero and the payer's
    // name keep theirs, hence P on those two alone. The credit dates of the first two rows lie on
    // both sides of the century change for years of two digits: 69 is read as 2069 and 70 as 1970.
    const QString nome = "FRIGORIFICO EXEMPLO LTDA";
    // Line 3 begins with "4" and is skipped; the last line looks like a detail and is not one.
    ConfereRetorno(r.cob, {
        {toRetornoLiquidado, "", P("NF1234-1", 25), "12345678", "109", edDuplicataMercantil, 0,
         EncodeDate(2069, 3, 11), 123.45, 2.50, 0.10, 2.00, 5.00, 1.50, 0, 12.34, tiPessoaJuridica,
         "12345678000195", nome, "12345", "7", "341", "0057", "", "12345", "7", tiOutro, "", P("JOSE DA SILVA", 30)},
        {toRetornoRegistroConfirmado, "", P("NF1234-2", 25), "12345679", "109", edOutros, 0, EncodeDate(1970, 1, 1),
         678.90, 0, 0, 0, 0, 0, 0, 0, tiPessoaJuridica, "12345678000195", nome, "12345", "7", "341", "0057", "",
         "12345", "7", tiOutro, "", P("MARIA SOUZA", 30)},
        {toRetornoDebitoTarifas, "", P("NF1234-3", 25), "12345680", "109", edDuplicataServico, 0, 0, 0, 3.90, 0, 0,
         0, 0, 0, 0, tiPessoaJuridica, "12345678000195", nome, "12345", "7", "341", "0057", "", "12345", "7",
         tiOutro, "", P("EMPRESA CLIENTE", 30)},
    });
  }
}

// Both slips carry the same SeuNumero and differ in NossoNumero, so the reading must not merge or
// drop a slip over a repeated number. The return code ends up in two places: 021 gives
// toRetornoLiquidado and also stays as the text of the reason, even on a paid slip.
TEST(RetornoCNAB400, Banco104CampoACampo) {
  Leitura r;
  ASSERT_TRUE(r.Le("caixa104.ret", false));
  EXPECT_EQ(r.cob.LayoutArquivo, laCNAB400);
  EXPECT_EQ(r.cob.DataArquivo, EncodeDate(2025, 3, 15));
  EXPECT_EQ(r.cob.NumeroArquivo, 17);
  const QString nome = "FRIGORIFICO EXEMPLO LTDA";
  // The code is read in 80-82 and kept as the rejection reason; the beneficiary code, the kind
  // of document and the payer's kind are not read.
  ConfereRetorno(r.cob, {
      {toRetornoLiquidado, "021", P("NF1234-1", 25), "0000000123", "01", edRecibo, 0, EncodeDate(2025, 3, 12),
       123.45, 1.80, 0, 0, 1.00, 0.50, 0, 0, tiPessoaJuridica, "12345678000195", nome, "", "", "104", "1234", "",
       "00000005678", "9", tiPessoaFisica, "", P("JOSE DA SILVA", 30)},
      {toRetornoRegistroRecusado, "099", P("NF1234-1", 25), "0000000124", "01", edRecibo, 0, 0, 678.90, 0, 0, 0,
       1.00, 0.50, 0, 0, tiPessoaJuridica, "12345678000195", nome, "", "", "104", "1234", "", "00000005678", "9",
       tiPessoaFisica, "", P("MARIA SOUZA", 30)},
  });
}

// Here a slip is spread over two records, segment T and the segment U right after it, and one
// title must come out of each pair. The reason keeps its full width of 10, so a slip without one
// holds ten blanks and not an empty text. Unlike in the CNAB400 tests, the payer's name is
// expected trimmed.
TEST(RetornoCNAB240, Banco104TComU) {
  for (bool soLF : {false, true}) {
    SCOPED_TRACE(soLF ? "LF" : "CR LF");
    Leitura r;
    ASSERT_TRUE(r.Le("caixa104_240.ret", soLF));
    EXPECT_EQ(r.cob.LayoutArquivo, laCNAB240);
    EXPECT_EQ(r.cob.DataArquivo, EncodeDate(2025, 3, 15));
    EXPECT_EQ(r.cob.NumeroArquivo, 17);
    const QString nome = "FRIGORIFICO EXEMPLO LTDA";
    ConfereRetorno(r.cob, {
        {toRetornoLiquidado, "AB12      ", "00000001234", "0000123456", "", edRecibo, EncodeDate(2025, 3, 10),
         EncodeDate(2025, 3, 11), 123.45, 2.50, 0.10, 2.00, 5.00, 1.50, 1.00, 3.00, tiPessoaJuridica,
         "12345678000195", nome, "0000000000123456", "", "104", "01234", "5", "000000005678", "9", tiPessoaFisica,
         "000012345678909", "JOSE DA SILVA"},
        {toRetornoRegistroRecusado, P("", 10), "00000001235", "0000123457", "", edRecibo, 0, 0, 678.90, 0, 0, 0, 0,
         0, 0, 0, tiPessoaJuridica, "12345678000195", nome, "0000000000123456", "", "104", "01234", "5",
         "000000005678", "9", tiOutro, "000000000000000", "SEM CADASTRO"},
    });
  }
}

// Several codes share one occurrence, such as 6 and 17 for a paid slip, and codes without a
// meaning of their own, here 1 and 99, must give toRetornoOutrasOcorrencias instead of an error.
TEST(RetornoCNAB240, CodigosDeMovimento) {
  const struct {
    int codigo;
    TTipoOcorrencia ocorrencia;
  } casos[] = {{2, toRetornoRegistroConfirmado}, {3, toRetornoRegistroRecusado}, {30, toRetornoRegistroRecusado},
               {6, toRetornoLiquidado}, {17, toRetornoLiquidado}, {9, toRetornoBaixado},
               {12, toRetornoRecebimentoInstrucaoConcederAbatimento},
               {13, toRetornoRecebimentoInstrucaoCancelarAbatimento},
               {14, toRetornoRecebimentoInstrucaoAlterarVencimento}, {19, toRetornoRecebimentoInstrucaoProtestar},
               {20, toRetornoRecebimentoInstrucaoSustarProtesto}, {23, toRetornoEncaminhadoACartorio},
               {24, toRetornoRetiradoDeCartorio}, {25, toRetornoProtestado}, {26, toRetornoComandoRecusado},
               {27, toRetornoRecebimentoInstrucaoAlterarDados}, {28, toRetornoDebitoTarifas},
               {36, toRetornoRecebimentoInstrucaoConcederDesconto},
               {37, toRetornoRecebimentoInstrucaoCancelarDesconto}, {43, toRetornoProtestoOuSustacaoEstornado},
               {44, toRetornoBaixaOuLiquidacaoEstornada}, {45, toRetornoDadosAlterados},
               {1, toRetornoOutrasOcorrencias}, {99, toRetornoOutrasOcorrencias}};
  // The fixture ends with CR LF, so the split leaves an empty string after the last record. The
  // indexes used below stop short of it.
  const QStringList base = QString::fromLatin1(gbcob::Le(gbcob::Retorno("caixa104_240.ret"))).split("\r\n");
  for (const auto& c : casos) {
    // Keeps the two headers, the first T and U pair and the two closing records: indexes 0 to 3,
    // then 6 and 7. Indexes 4 and 5 are the second pair, and leaving them out is what makes one
    // title the right count.
    TStringList linhas = TStringList::FromQStringList(base.mid(0, 4) + base.mid(6, 2));
    QString t = linhas[2];
    // Index 15 is position 16 of the T record. The code is padded to two digits, 2 becoming "02",
    // because a shorter text would shift every field after it and change the length of the record.
    linhas.SetStrings(2, t.replace(15, 2, QString::number(c.codigo).rightJustified(2, u'0')));
    TgbCobranca cob;
    // The bank's reader gets the lines directly, without a file and without the collection's own
    // LerRetorno, so a failure here points at the bank's table of codes.
    ASSERT_TRUE(ChamaBanco<TOpArquivo>("104", "104", "LerRetorno", "%1", "%1", cob, linhas));
    ASSERT_EQ(cob.Titulos.Count(), 1);
    EXPECT_EQ(cob.Titulos[0]->TipoOcorrencia, c.ocorrencia) << c.codigo;
  }
}

// The two banks number their codes independently, so a code means nothing without its bank: 3 is a
// refused registration for 341 and a granted rebate for 104, and 99 is unknown to 341 but a
// refusal for 104.
TEST(RetornoCNAB400, CodigosDeRetorno) {
  const struct {
    const char* banco;
    // An initializer_list does not own its numbers. They live as long as casos because the table
    // is initialised in place with braces; a row copied out of this scope would point at numbers
    // that are gone.
    std::initializer_list<int> codigos;
    TTipoOcorrencia ocorrencia;
  } casos[] = {
      {"341", {2}, toRetornoRegistroConfirmado}, {"341", {3}, toRetornoRegistroRecusado},
      {"341", {6, 8}, toRetornoLiquidado}, {"341", {9}, toRetornoBaixado}, {"341", {11}, toRetornoTituloEmSer},
      {"341", {12}, toRetornoAbatimentoConcedido}, {"341", {13}, toRetornoAbatimentoCancelado},
      {"341", {14}, toRetornoVencimentoAlterado}, {"341", {16, 17}, toRetornoComandoRecusado},
      {"341", {19}, toRetornoRecebimentoInstrucaoProtestar}, {"341", {20}, toRetornoRecebimentoInstrucaoSustarProtesto},
      {"341", {23}, toRetornoEncaminhadoACartorio}, {"341", {32}, toRetornoProtestado},
      {"341", {34, 45}, toRetornoDespesasProtesto}, {"341", {35, 46}, toRetornoDespesasSustacaoProtesto},
      {"341", {26, 27, 28, 29, 30, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 48, 51, 52, 53, 54, 55, 56},
       toRetornoDebitoTarifas},
      {"341", {1, 4, 31, 47, 57, 99}, toRetornoOutrasOcorrencias},
      {"104", {1}, toRetornoRegistroConfirmado}, {"104", {2, 23, 24}, toRetornoBaixado},
      {"104", {3}, toRetornoAbatimentoConcedido}, {"104", {4}, toRetornoAbatimentoCancelado},
      {"104", {5}, toRetornoVencimentoAlterado}, {"104", {6, 7, 8, 9, 10, 11, 12, 30}, toRetornoDadosAlterados},
      {"104", {20}, toRetornoTituloEmSer}, {"104", {21, 22}, toRetornoLiquidado}, {"104", {25}, toRetornoProtestado},
      {"104", {26}, toRetornoEncaminhadoACartorio}, {"104", {27}, toRetornoProtestoSustado},
      {"104", {28, 29}, toRetornoProtestoOuSustacaoEstornado}, {"104", {31, 32}, toRetornoDebitoTarifas},
      {"104", {33}, toRetornoBaixaOuLiquidacaoEstornada}, {"104", {99}, toRetornoRegistroRecusado},
      {"104", {0, 13, 34, 100, 999}, toRetornoOutrasOcorrencias},
  };
  const QStringList itau = QString::fromLatin1(gbcob::Le(gbcob::Retorno("itau341.ret"))).split("\r\n");
  // As with the other fixture, the last element after the split is an empty string, so the last
  // record is at size() - 2.
  const QStringList caixa = QString::fromLatin1(gbcob::Le(gbcob::Retorno("caixa104.ret"))).split("\r\n");
  for (const auto& c : casos)
    for (int codigo : c.codigos) {
      const bool e341 = QLatin1String(c.banco) == QLatin1String("341");
      const QStringList& base = e341 ? itau : caixa;
      // Header, first detail and last record are the smallest file with one slip. The last one is
      // needed because the reading does not take the final line for a detail.
      TStringList linhas = TStringList::FromQStringList({base[0], base[1], base[base.size() - 2]});
      QString d = linhas[1];
      // The field differs in place and width: bank 341 has two digits in positions 109-110, bank
      // 104 three digits in 80-82. Code 1 is thus written "01" for the first and "001" for the
      // second, and 100 and 999 can be tried with bank 104 alone.
      linhas.SetStrings(1, e341 ? d.replace(108, 2, QString::number(codigo).rightJustified(2, u'0'))
                                : d.replace(79, 3, QString::number(codigo).rightJustified(3, u'0')));
      TgbCobranca cob;
      ASSERT_TRUE(ChamaBanco<TOpArquivo>(c.banco, c.banco, "LerRetorno", "%1", "%1", cob, linhas));
      ASSERT_EQ(cob.Titulos.Count(), 1);
      EXPECT_EQ(cob.Titulos[0]->TipoOcorrencia, c.ocorrencia) << c.banco << " " << codigo;
    }
  // Kinds of document of bank 341's return.
  const struct {
    // Two characters wide, as the field is. Two blanks count as edOutros, the same as "99",
    // whereas a blank occurrence code is refused as not being a number.
    const char* codigo;
    TEspecieDocumento especie;
  } especies[] = {{"01", edDuplicataMercantil}, {"02", edNotaPromissoria}, {"03", edNotaSeguro},
                  {"04", edMensalidadeEscolar}, {"05", edRecibo}, {"06", edContrato}, {"07", edCosseguros},
                  {"08", edDuplicataServico}, {"09", edLetraCambio}, {"13", edNotaDebito}, {"99", edOutros},
                  {"  ", edOutros}};
  for (const auto& e : especies) {
    TStringList linhas = TStringList::FromQStringList({itau[0], itau[1], itau[2]});
    QString d = linhas[1];
    // Index 173 is position 174, so positions 174-175 are overwritten.
    linhas.SetStrings(1, d.replace(173, 2, e.codigo));
    TgbCobranca cob;
    ASSERT_TRUE(ChamaBanco<TOpArquivo>("341", "341", "LerRetorno", "%1", "%1", cob, linhas));
    EXPECT_EQ(cob.Titulos[0]->EspecieDocumento, e.especie) << e.codigo;
  }
}

// The lines of a fixture, changed by `muda`, as bytes.
QByteArray Mudado(const char* fixture, const std::function<void(QStringList&)>& muda) {
  QStringList l = QString::fromLatin1(gbcob::Le(gbcob::Retorno(fixture))).split("\r\n");
  // Drops the empty string that the split leaves after the final CR LF. The changes and the line
  // numbers in the expected messages then deal with real records alone.
  l.removeLast();
  muda(l);
  // The final CR LF is put back. A list emptied by the change gives no bytes at all, since a lone
  // CR LF would be a file with one blank line.
  return l.isEmpty() ? QByteArray() : (l.join("\r\n") + "\r\n").toLatin1();
}

void TrocaNaLinha(QStringList& l, int linha, int posicao, const QString& texto) {
  l[linha - 1].replace(posicao - 1, texto.size(), texto);
}

TEST(RetornoColecao, ArquivosRecusados) {
  const struct {
    const char* caso;
    QByteArray dados;
    const char* mensagem;  // %1 the file; empty: false without a message
  } casos[] = {
      {"vazio", QByteArray(), ""},
      {"duas linhas", Mudado("itau341.ret", [](QStringList& l) { l = l.mid(0, 2); }), ""},
      {"tamanho errado", Mudado("itau341.ret", [](QStringList& l) { l[0].chop(1); }),
       "%1 não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"},
      {"linha curta", Mudado("itau341.ret", [](QStringList& l) { l[3].chop(1); }),
       "Arquivo %1, linha 4: o registro tem 399 caracteres; o layout CNAB400 tem registros de 400."},
      {"linha em branco", Mudado("caixa104_240.ret", [](QStringList& l) { l.insert(3, QString()); }),
       "Arquivo %1, linha 4: o registro tem 0 caracteres; o layout CNAB240 tem registros de 240."},
      {"cabeçalho", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 19, "X"); }),
       "%1 não é um arquivo de retorno de cobrança com layout CNAB400"},
      {"remessa CNAB400", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 1, "01REMESSA"); }),
       "%1 não é um arquivo de retorno de cobrança com layout CNAB400"},
      {"remessa CNAB240", Mudado("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 143, "1"); }),
       "%1 não é um arquivo de retorno de cobrança com layout CNAB240"},
      {"outro banco", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 77, "001"); }),
       "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA"},
      {"banco sem arquivos", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 77, "237"); }), ""},
      {"banco sem classe", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 77, "999"); }),
       "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
      {"letra num valor", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 4, 164, "X"); }),
       "Arquivo %1, linha 4, posições 153 a 165 (Valor do título): \"00000000678X0\" não é um número."},
      {"valor em branco", Mudado("caixa104.ret", [](QStringList& l) { TrocaNaLinha(l, 3, 153, "             "); }),
       "Arquivo %1, linha 3, posições 153 a 165 (Valor do título): \"             \" não é um número."},
      {"código em branco", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 2, 109, "  "); }),
       "Arquivo %1, linha 2, posições 109 a 110 (Código de ocorrência): \"  \" não é um número."},
      {"data impossível", Mudado("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 5, 296, "310269"); }),
       "Arquivo %1, linha 5, posições 296 a 301 (Data do crédito): \"310269\" não é uma data válida."},
      {"data impossível 240", Mudado("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 4, 146, "30022025"); }),
       "Arquivo %1, linha 4, posições 146 a 153 (Data do crédito): \"30022025\" não é uma data válida."},
      {"T sem U", Mudado("caixa104_240.ret", [](QStringList& l) { l.removeAt(5); }),
       "Arquivo %1, linha 5: o segmento T não é seguido do seu segmento U."},
      {"U sem T", Mudado("caixa104_240.ret", [](QStringList& l) { l.removeAt(2); }),
       "Arquivo %1, linha 3: segmento U sem o segmento T que o precede."},
      {"outro segmento", Mudado("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 5, 14, "Y"); }),
       "Arquivo %1, linha 5, posição 14 (Segmento): \"Y\" não é um segmento de retorno (T ou U)."},
      {"lote", Mudado("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 2, 9, "R"); }),
       "Este não é um lote de retorno de cobrança"},
      {"header 240", Mudado("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 8, "1"); }),
       "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QTemporaryDir dir;
    TgbCobranca cob;
    cob.NomeArquivo = dir.filePath("retorno.ret");
    gbcob::Grava(cob.NomeArquivo, c.dados);
    // A slip already in the list shows whether a refused file clears it.
    cob.Titulos.Add(TgbTitulo());
    // An empty expected text means that LerRetorno returns false without raising. Otherwise the
    // exception's message is compared whole. QString::replace is used for the file name because
    // several messages have no %1, which arg would warn about.
    if (*c.mensagem)
      EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }), QString::fromUtf8(c.mensagem).replace("%1", cob.NomeArquivo));
    else
      EXPECT_FALSE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos.Count(), 0);
  }
  // A file that does not exist raises an error, while the empty file in the table only makes
  // LerRetorno return false.
  TgbCobranca cob;
  cob.NomeArquivo = "/nao/existe/retorno.ret";
  EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }), QString::fromUtf8("O arquivo /nao/existe/retorno.ret não foi localizado"));
}

TEST(RetornoBancos, CabecalhosDeOutroBanco) {
  // Each bank's reader called as the collection calls it, with a file it does not own.
  const auto linhas = [](const char* fixture, const std::function<void(QStringList&)>& muda) {
    // The same steps as Mudado, but the result stays a list of lines, which is what a bank's
    // reader takes.
    QStringList l = QString::fromLatin1(gbcob::Le(gbcob::Retorno(fixture))).split("\r\n");
    l.removeLast();
    muda(l);
    return TStringList::FromQStringList(l);
  };
  // For rows where the fixture is used as it stands and is wrong only for the bank that reads it.
  const auto nada = [](QStringList&) {};
  // The rows also fix the order of the checks. The third one has a header marked "01" and another
  // bank's code, and the kind of file is what gets reported; the one with 300 characters belongs
  // to bank 341 too, yet its length is reported first. The bank's code is in positions 77-79 of a
  // CNAB400 header and 1-3 of a CNAB240 one.
  const struct {
    const char* banco;
    TStringList retorno;
    const char* mensagem;
  } casos[] = {
      {"341", linhas("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 77, "653"); }),
       "Este não é um retorno de cobrança do banco 341 - Banco Itaú S.A."},
      {"653", linhas("itau341.ret", nada), "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter"},
      {"653", linhas("itau341.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 1, "01"); }),
       "r.ret não é um arquivo de retorno de cobrança"},
      {"104", linhas("itau341.ret", nada), "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal"},
      {"104", linhas("caixa104_240.ret", [](QStringList& l) { TrocaNaLinha(l, 1, 1, "341"); }),
       "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal"},
      {"104", linhas("itau341.ret", [](QStringList& l) { l[0] = l[0].left(300); }), "Tamanho de registro inválido: 300"},
      {"341", TStringList(), "O retorno está vazio. Não há dados para processar"},
      {"104", TStringList(), "O retorno está vazio. Não há dados para processar"},
  };
  for (const auto& c : casos) {
    TgbCobranca cob;
    // The name shows up in the message of the third row. The records come from the list, not from
    // a file called this.
    cob.NomeArquivo = "r.ret";
    // The rows are const, so the reader is given a copy of its own.
    TStringList retorno = c.retorno;
    EXPECT_EQ(Mensagem([&] { ChamaBanco<TOpArquivo>(c.banco, c.banco, "LerRetorno", "%1", "%1", cob, retorno); }),
              QString::fromUtf8(c.mensagem))
        << c.banco;
  }
}

TEST(RetornoColecao, RemessaLidaDeVolta) {
  // A CNAB240 remittance is refused as a return; once marked as a return it reads back.
  QTemporaryDir dir;
  TgbCobranca remessa;
  remessa.NomeArquivo = dir.filePath("ida.rem");
  remessa.LayoutArquivo = laCNAB240;
  remessa.TipoMovimento = tmRemessa;
  remessa.Titulos.Add(*gbcob::Titulo("104"));
  ASSERT_TRUE(remessa.GerarRemessa());
  // A second collection, so nothing set for writing, such as the layout or the kind of movement,
  // carries over into the reading.
  TgbCobranca retorno;
  retorno.NomeArquivo = remessa.NomeArquivo;
  // The message names CNAB240, so the layout is recognised before the file is turned down for
  // being a remittance.
  EXPECT_EQ(Mensagem([&] { retorno.LerRetorno(); }),
            remessa.NomeArquivo + QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB240"));
}

}  // namespace

namespace {

// What a reading found, title by title.
QStringList Lidos(const TgbCobranca& c) {
  // One text per slip lets two readings be compared in a single EXPECT_EQ, which prints the slips
  // that differ. Order counts, and differences in fields other than these three go unnoticed.
  QStringList r;
  for (int i = 0; i < c.Titulos.Count(); ++i)
    r << c.Titulos[i]->NossoNumero + "|" + c.Titulos[i]->SeuNumero + "|" + FloatToStr(c.Titulos[i]->ValorDocumento);
  return r;
}

}  // namespace

// Files that end with empty lines or an end-of-file byte read the same titles as without.
TEST(RetornoColecao, FinaisSemRegistroSaoIgnorados) {
  QTemporaryDir dir;
  const struct {
    const char* caso;
    // Takes the bytes by value, so a function may cut or extend them while the original stays as
    // it is for the next ending.
    std::function<QByteArray(QByteArray)> final;
  } finais[] = {
      {"CR LF CR LF", [](QByteArray d) { return d + "\r\n\r\n"; }},
      {"0x1A numa linha", [](QByteArray d) { return d + "\x1a"; }},
      {"0x1A numa linha com CR LF", [](QByteArray d) { return d + "\x1a\r\n"; }},
      {"0x1A após o trailer", [](QByteArray d) {
         // Without the last CR LF the 0x1A lands on the trailer's own line and makes it one
         // character longer, instead of forming a line by itself.
         d.chop(2);
         return d + "\x1a";
       }},
      {"linhas em branco e 0x1A", [](QByteArray d) { return d + "\n\r\n\x1a"; }},
      // A line that is no detail is skipped whatever its length.
      {"linha ignorada curta", [](QByteArray d) {
         const int fim = d.indexOf("\r\n", d.indexOf("\r\n") + 2);
         return d[fim + 2] == '4' ? d.remove(d.indexOf("\r\n", fim + 2) - 1, 1) : d;
       }},
  };
  for (const char* fixture : {"itau341.ret", "caixa104.ret", "caixa104_240.ret"}) {
    SCOPED_TRACE(fixture);
    const QByteArray original = gbcob::Le(gbcob::Retorno(fixture));
    // The endings rely on this: one cuts exactly two bytes off the end, and the others add their
    // bytes as a new line.
    ASSERT_TRUE(original.endsWith("\r\n"));
    // The expected slips come from reading the unchanged fixture, so this test compares two
    // readings and leaves the values themselves to the tests above.
    TgbCobranca base;
    base.NomeArquivo = dir.filePath("base.ret");
    gbcob::Grava(base.NomeArquivo, original);
    ASSERT_TRUE(base.LerRetorno());
    const QStringList esperados = Lidos(base);
    // Two empty lists would compare equal and hide a reading that finds nothing.
    ASSERT_FALSE(esperados.isEmpty());
    for (const auto& f : finais) {
      SCOPED_TRACE(f.caso);
      TgbCobranca cob;
      cob.NomeArquivo = dir.filePath("final.ret");
      gbcob::Grava(cob.NomeArquivo, f.final(original));
      EXPECT_TRUE(cob.LerRetorno());
      EXPECT_EQ(Lidos(cob), esperados);
    }
  }
  // A detail of the wrong length is still refused, naming file and line.
  TgbCobranca cob;
  cob.NomeArquivo = dir.filePath("curta.ret");
  QByteArray d = gbcob::Le(gbcob::Retorno("itau341.ret"));
  const int fimPrimeira = d.indexOf("\r\n");
  const int fimSegunda = d.indexOf("\r\n", fimPrimeira + 2);
  d.remove(fimSegunda - 1, 1);
  // The end-of-file byte is added as well, so ignoring it must not relax the length check on
  // details.
  gbcob::Grava(cob.NomeArquivo, d + "\x1a");
  EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }),
            QString::fromUtf8("Arquivo %1, linha 2: o registro tem 399 caracteres; o layout CNAB400 tem registros de 400.")
                .arg(cob.NomeArquivo));
}
