// Remittance files written through the collection, field by field against the layouts'
// position tables, and the refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "gbCobrancaFixture.h"
#include "platform/rtl/SysUtils.h"

namespace {

using gbcob::Campo;
using gbcob::ConfereRegistro;
using gbcob::Mensagem;

// Pads on the right with blanks, as text fields are filled: L("CENTRO", 12) is the word and six
// blanks. A text longer than n is not cut, so a wrong expectation shows up as a mismatch.
QString L(const char* s, int n) { return QString::fromUtf8(s).leftJustified(n, u' '); }
QString Bl(int n) { return QString(n, u' '); }
QString Ze(int n) { return QString(n, u'0'); }

// Each object has its own temporary directory, so cases in a loop cannot see one another's files.
// The layout is not set here; tests that depend on it set it themselves.
struct Remessa {
  // The directory is deleted together with this object, so the written file has to be read or
  // checked while the object still exists.
  QTemporaryDir dir;
  TgbCobranca cob;
  Remessa(TTipoMovimento mov = tmRemessa) {
    cob.NomeArquivo = dir.filePath("remessa.rem");
    cob.DataArquivo = gbcob::DataArquivo();
    // Comes back zero-filled to the width of the field: 00017 in bank 104's CNAB400 header, 000017
    // in the CNAB240 one.
    cob.NumeroArquivo = 17;
    cob.TipoMovimento = mov;
  }
  // Returns the slip held by the collection, found through the index that Add gives back. Tests
  // adjust that one, since the collection holds a copy and later edits to the argument would not
  // reach the file.
  TgbTitulo& Add(const TgbTitulo& t) { return *cob.Titulos[cob.Titulos.Add(t)]; }
  // For the cases that must succeed. EXPECT is used because gtest's ASSERT macros cannot stand in
  // a function that returns a value; after a failure the reading still goes ahead.
  QStringList Gera() {
    EXPECT_TRUE(cob.GerarRemessa());
    return gbcob::Linhas(cob.NomeArquivo);
  }
};

// Each table entry is first position, last position and expected text, counted from 1 with both
// ends included, as bank layouts are written. The entries run on without gaps, so all 400
// characters of each record are covered.
TEST(RemessaCNAB400, Banco341CampoACampo) {
  Remessa r;
  r.Add(*gbcob::Titulo("341"));
  const QStringList l = r.Gera();
  ASSERT_EQ(l.size(), 3);  // header, one detail, trailer
  // Text is expected in capitals without accents, and cut or padded to the field. Numbers are
  // filled with zeros on the left, so branch 57 becomes 0057.
  ConfereRegistro(l[0], 400, {
      {1, 11, "01REMESSA01"}, {12, 26, L("COBRANCA", 15)}, {27, 30, "0057"}, {31, 32, "00"},
      {33, 37, "12345"}, {38, 38, "7"}, {39, 46, Bl(8)}, {47, 76, L("FRIGORIFICO EXEMPLO LTDA", 30)},
      {77, 79, "341"}, {80, 94, "BANCO ITAU S.A."}, {95, 100, "150325"}, {101, 394, Bl(294)},
      {395, 400, "000001"}});
  // Amounts are written in cents without a separator: 123.45 is 0000000012345 and the interest of
  // 0.50 is 0000000000050. With no discount its date is six zeros, not blanks. The payer's
  // eleven-digit CPF is filled to fourteen.
  ConfereRegistro(l[1], 400, {
      {1, 1, "1"}, {2, 3, "02"}, {4, 17, "12345678000195"}, {18, 21, "0057"}, {22, 23, "00"},
      {24, 28, "12345"}, {29, 29, "7"}, {30, 37, Bl(8)}, {38, 62, L("NF1234-1", 25)},
      {63, 70, "12345678"}, {71, 83, Ze(13)}, {84, 86, "109"}, {87, 107, Bl(21)}, {108, 108, "I"},
      {109, 110, "01"}, {111, 120, L("1234/1", 10)}, {121, 126, "100325"},
      {127, 139, "0000000012345"}, {140, 142, "341"}, {143, 147, Ze(5)}, {148, 149, "01"},
      {150, 150, "A"}, {151, 156, "010325"}, {157, 160, Bl(4)}, {161, 173, "0000000000050"},
      {174, 179, "000000"}, {180, 192, Ze(13)}, {193, 205, Ze(13)}, {206, 218, Ze(13)},
      {219, 220, "01"}, {221, 234, "00012345678909"}, {235, 264, L("JOSE DA SILVA", 30)},
      {265, 274, Bl(10)}, {275, 314, L("RUA DAS FLORES 100 SALA 2", 40)}, {315, 326, L("CENTRO", 12)},
      {327, 334, "88010000"}, {335, 349, L("FLORIANOPOLIS", 15)}, {350, 351, "SC"},
      {352, 394, Bl(43)}, {395, 400, "000002"}});
  // The last six positions number the lines of the file, with the header as 1, so the trailer
  // after a single slip is 3.
  ConfereRegistro(l[2], 400, {{1, 1, "9"}, {2, 394, Bl(393)}, {395, 400, "000003"}});
}

TEST(RemessaCNAB400, Bancos341E653DiferemSoNoBanco) {
  // With a discount date and a second slip: the line numbers run on.
  auto t = gbcob::Titulo("341");
  t->DataDesconto = EncodeDate(2025, 3, 5);
  t->ValorDesconto = 1.5;
  // Gives code 03 at positions 219 to 220, where the first test's payer with a CPF gives 01.
  t->Sacado.TipoInscricao = tiOutro;
  Remessa itau;
  itau.Add(*t);
  // Changes the stored copy only; the first slip and t keep their number.
  itau.Add(*t).NossoNumero = "87654321";
  const QStringList a = itau.Gera();
  ASSERT_EQ(a.size(), 4);
  // mid counts from 0, so mid(173, 6) is the table's positions 174 to 179, here the discount date
  // as ddmmyy.
  EXPECT_EQ(a[1].mid(173, 6), "050325");
  EXPECT_EQ(a[1].mid(179, 13), "0000000000150");
  EXPECT_EQ(a[1].mid(218, 2), "03");
  EXPECT_EQ(a[2].mid(394, 6), "000003");
  EXPECT_EQ(a[3].mid(394, 6), "000004");

  Remessa indusval;
  for (int i = 0; i < 2; ++i) {
    // Starting from the slips already written for 341 and changing the bank code alone means that
    // a difference between the files can only come from the bank.
    TgbTitulo& x = indusval.Add(*itau.cob.Titulos[i]);
    x.Cedente.ContaBancaria.Banco.SetCodigo("653");
  }
  const QStringList b = indusval.Gera();
  ASSERT_EQ(b.size(), a.size());
  // The name field holds 15 characters, so the bank's longer name is cut after "BANCO INDUSVAL ",
  // with its trailing blank.
  EXPECT_EQ(b[0].mid(76, 18), "653BANCO INDUSVAL ");
  for (int n = 0; n < a.size(); ++n)
    for (int p = 0; p < 400; ++p) {
      // Differences are allowed in positions 77 to 94 of the header (code and name) and 140 to 142
      // of the detail lines (code). The trailer must match completely.
      const bool pode = (n == 0 && p >= 76 && p < 94) || (n > 0 && n < a.size() - 1 && p >= 139 && p < 142);
      if (!pode) {
        EXPECT_EQ(a[n][p], b[n][p]) << "linha " << n + 1 << ", posição " << p + 1;
      }
    }
  // The comparison above merely permits a difference in these positions, so the code itself is
  // checked here.
  for (int n = 1; n < a.size() - 1; ++n) EXPECT_EQ(b[n].mid(139, 3), "653");

  // Each bank refuses the other's slips.
  const struct {
    const char* primeiro;
    const char* outro;
    const char* mensagem;
  } recusas[] = {{"341", "653", "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
                 {"653", "341", "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter"}};
  // The first slip decides the bank of the file. A later slip from another bank stops it with a
  // message, and no file may be left behind.
  for (const auto& c : recusas) {
    Remessa r;
    r.Add(*gbcob::Titulo(c.primeiro));
    r.Add(*gbcob::Titulo(c.outro));
    EXPECT_EQ(Mensagem([&] { r.cob.GerarRemessa(); }), QString::fromUtf8(c.mensagem));
    EXPECT_FALSE(QFile::exists(r.cob.NomeArquivo));
  }
}

TEST(RemessaCNAB400, MovimentosEEspecies341) {
  const struct {
    TTipoOcorrencia ocorrencia;
    // Code expected at positions 109 to 110, or nullptr where the occurrence has to be refused.
    // Return occurrences such as toRetornoLiquidado belong to the refused ones.
    const char* movimento;
  } movimentos[] = {{toRemessaRegistrar, "01"}, {toRemessaBaixar, "02"}, {toRemessaConcederAbatimento, "04"},
                    {toRemessaCancelarAbatimento, "05"}, {toRemessaAlterarVencimento, "06"},
                    {toRemessaAlterarNumeroControle, "08"}, {toRemessaProtestar, "09"},
                    {toRemessaCancelarInstrucaoProtesto, "18"}, {toRemessaDispensarJuros, "47"},
                    {toRemessaDebitarEmConta, nullptr}, {toRemessaConcederDesconto, nullptr},
                    {toRemessaCancelarDesconto, nullptr}, {toRemessaAlterarNomeEnderecoSacado, nullptr},
                    {toRemessaOutrasOcorrencias, nullptr}, {toRetornoLiquidado, nullptr}};
  for (const auto& m : movimentos) {
    Remessa r;
    r.Add(*gbcob::Titulo("341")).TipoOcorrencia = m.ocorrencia;
    if (m.movimento) {
      EXPECT_EQ(r.Gera()[1].mid(108, 2), m.movimento) << m.ocorrencia;
    } else {
      // The message gives both numbers of the slip, so that a user can find it in a large
      // collection.
      EXPECT_EQ(Mensagem([&] { r.cob.GerarRemessa(); }),
                QString::fromUtf8("Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: NF1234-1"));
      EXPECT_FALSE(QFile::exists(r.cob.NomeArquivo));
    }
  }
  const struct {
    TEspecieDocumento especie;
    const char* codigo;
  } especies[] = {{edDuplicataMercantialIndicacao, "01"}, {edNotaPromissoriaRural, "02"}, {edNotaSeguro, "03"},
                  {edMensalidadeEscolar, "04"}, {edRecibo, "05"}, {edContrato, "06"}, {edCosseguros, "07"},
                  {edDuplicataServicoIndicacao, "08"}, {edLetraCambio, "09"}, {edNotaDebito, "13"},
                  {edCheque, "99"}};
  for (const auto& e : especies) {
    Remessa r;
    TgbTitulo& t = r.Add(*gbcob::Titulo("341"));
    t.EspecieDocumento = e.especie;
    // Turns the acceptance mark into N, so code and mark are checked together: positions 148 to
    // 150 read 01N for the first entry.
    t.AceiteDocumento = adNao;
    const QString d = r.Gera()[1];
    EXPECT_EQ(d.mid(147, 3), QString::fromLatin1(e.codigo) + "N") << e.especie;
  }
}

TEST(RemessaCNAB400, Banco104CampoACampo) {
  Remessa r;
  TgbTitulo& t = r.Add(*gbcob::Titulo("104"));
  // The detail holds the last ten digits, 0000000123, and the check digit after them. Modulo 11
  // over all seventeen digits, with weights 2 to 9 from the right, gives 6 + 6 + 4 + 36 + 2 = 54,
  // remainder 10, and so 11 - 10 = 1.
  t.NossoNumero = "14000000000000123";  // check digit 1
  t.Carteira = "1";
  // Both instructions share the 30 positions from 77 on, in capitals with two blanks between them.
  t.Instrucoes.Add("Juros 1%");
  t.Instrucoes.Add("Multa 2%");
  t.TipoOcorrencia = toRemessaBaixar;  // not mapped: always "01"
  t.ValorDesconto = 3;                 // not written: zeros
  r.cob.LayoutArquivo = laCNAB400;
  const QStringList l = r.Gera();
  ASSERT_EQ(l.size(), 3);
  // Unlike the header for 341, this one also carries the file number, in positions 390 to 394 just
  // before the line number.
  ConfereRegistro(l[0], 400, {
      {1, 11, "01REMESSA01"}, {12, 26, L("COBRANCA", 15)}, {27, 30, "1234"}, {31, 41, "00000005678"},
      {42, 42, "9"}, {43, 46, Bl(4)}, {47, 76, L("FRIGORIFICO EXEMPLO LTDA", 30)}, {77, 79, "104"},
      {80, 94, L("C ECON FEDERAL", 15)}, {95, 100, "150325"}, {101, 389, Bl(289)}, {390, 394, "00017"},
      {395, 400, "000001"}});
  ConfereRegistro(l[1], 400, {
      {1, 1, "1"}, {2, 3, "02"}, {4, 17, "12345678000195"}, {18, 21, "1234"}, {22, 32, "00000005678"},
      {33, 33, "9"}, {34, 35, Bl(2)}, {36, 37, "00"}, {38, 62, L("NF1234-1", 25)}, {63, 72, "0000000123"},
      {73, 73, "1"}, {74, 76, Bl(3)}, {77, 106, L("JUROS 1%  MULTA 2%", 30)}, {107, 108, "01"},
      {109, 110, "01"}, {111, 120, L("NF1234-1", 10)}, {121, 126, "100325"}, {127, 139, "0000000012345"},
      {140, 142, "104"}, {143, 147, Ze(5)}, {148, 149, "09"}, {150, 150, "N"}, {151, 156, "010325"},
      {157, 160, Bl(4)}, {161, 218, Ze(58)}, {219, 220, "01"}, {221, 234, "00012345678909"},
      {235, 274, L("JOSE DA SILVA", 40)}, {275, 314, L("RUA DAS FLORES 100 SALA 2", 40)},
      {315, 326, L("CENTRO", 12)}, {327, 334, "88010000"}, {335, 349, L("FLORIANOPOLIS", 15)},
      {350, 351, "SC"}, {352, 367, Ze(16)}, {368, 389, Bl(22)}, {390, 393, "0000"}, {394, 394, "1"},
      {395, 400, "000002"}});
  ConfereRegistro(l[2], 400, {{1, 1, "9"}, {2, 394, Bl(393)}, {395, 400, "000003"}});
}

TEST(RemessaCNAB240, Banco104CampoACampo) {
  Remessa r(tmRemessaTeste);
  r.cob.LayoutArquivo = laCNAB240;
  auto base = gbcob::Titulo("104");
  // The same type has different codes by place: 3 for the assignor in the two header records, 9
  // for the payer in segment Q.
  base->Cedente.TipoInscricao = tiOutro;
  base->NossoNumero = "123456";
  base->SeuNumero = "1234";
  base->EmissaoBoleto = ebBancoEmite;
  base->AceiteDocumento = adNao;
  base->ValorMoraJuros = 1.5;
  base->DataMoraJuros = EncodeDate(2025, 3, 11);
  base->ValorDesconto = 5;
  base->DataDesconto = EncodeDate(2025, 3, 5);
  base->ValorIOF = 0.1;
  base->ValorAbatimento = 2;
  // Protest and write-off are written as days after the due date of 10 March: 15 March gives 05
  // and 9 April gives 030.
  base->DataProtesto = EncodeDate(2025, 3, 15);
  base->DataBaixa = EncodeDate(2025, 4, 9);
  base->Sacado.TipoInscricao = tiOutro;
  r.Add(*base);
  TgbTitulo& segundo = r.Add(*gbcob::Titulo("104"));
  // Makes the second slip differ from the first in movement (31 instead of 01) and issue (52
  // instead of 11), which shows that these are taken from each slip and not from the batch.
  segundo.TipoOcorrencia = toRemessaAlterarNomeEnderecoSacado;
  segundo.EmissaoBoleto = ebBancoNaoReemite;

  const QStringList l = r.Gera();
  // Each slip takes two lines, segments P and Q. The other four are the file header, the batch
  // header, the batch trailer and the file trailer.
  ASSERT_EQ(l.size(), 2 * 2 + 4);
  const QString nome = L("FRIGORIFICO EXEMPLO LTDA", 30);
  // The file header has batch number 0000, and carries the creation date with a four-digit year
  // followed by the time, 10:20:30 as 102030. The test mark at 192 comes from tmRemessaTeste.
  ConfereRegistro(l[0], 240, {
      {1, 3, "104"}, {4, 7, "0000"}, {8, 8, "0"}, {9, 17, Bl(9)}, {18, 18, "3"}, {19, 32, "12345678000195"},
      {33, 48, "0000000000123456"}, {49, 52, Bl(4)}, {53, 57, "01234"}, {58, 58, "5"},
      {59, 70, "000000005678"}, {71, 71, "9"}, {72, 72, "9"}, {73, 102, nome},
      {103, 132, L("CAIXA ECONOMICA FEDERAL", 30)}, {133, 142, Bl(10)}, {143, 143, "1"},
      {144, 151, "15032025"}, {152, 157, "102030"}, {158, 163, "000017"}, {164, 166, "030"},
      {167, 171, Ze(5)}, {172, 191, Bl(20)}, {192, 211, L("REMESSA-TESTE", 20)}, {212, 240, Bl(29)}});
  // The batch header repeats the assignor's data one position further on, because its registration
  // number has 15 digits here and 14 in the file header.
  ConfereRegistro(l[1], 240, {
      {1, 3, "104"}, {4, 7, "0001"}, {8, 8, "1"}, {9, 9, "R"}, {10, 11, "01"}, {12, 13, "00"},
      {14, 16, "020"}, {17, 17, " "}, {18, 18, "3"}, {19, 33, "012345678000195"},
      {34, 49, "0000000000123456"}, {50, 53, Bl(4)}, {54, 58, "01234"}, {59, 59, "5"},
      {60, 71, "000000005678"}, {72, 72, "9"}, {73, 73, "9"}, {74, 103, nome}, {104, 183, Bl(80)},
      {184, 191, "00000017"}, {192, 199, "15032025"}, {200, 240, Bl(41)}});
  // Segment P holds the slip's own data. Amounts take 15 digits in cents, so 1.50 is
  // 000000000000150, and the number at 9 to 13 counts segment lines within the batch, not slips.
  ConfereRegistro(l[2], 240, {
      {1, 3, "104"}, {4, 7, "0001"}, {8, 8, "3"}, {9, 13, "00001"}, {14, 14, "P"}, {15, 15, " "},
      {16, 17, "01"}, {18, 22, "01234"}, {23, 23, "5"}, {24, 35, "000000005678"}, {36, 36, "9"},
      {37, 37, "9"}, {38, 46, Bl(9)}, {47, 57, "00000123456"}, {58, 60, "111"}, {61, 62, "11"},
      {63, 73, "00000001234"}, {74, 77, Bl(4)}, {78, 85, "10032025"}, {86, 100, "000000000012345"},
      {101, 105, Ze(5)}, {106, 106, " "}, {107, 108, "02"}, {109, 109, "N"}, {110, 117, "01032025"},
      {118, 118, "1"}, {119, 126, "11032025"}, {127, 141, "000000000000150"}, {142, 142, "1"},
      {143, 150, "05032025"}, {151, 165, "000000000000500"}, {166, 180, "000000000000010"},
      {181, 195, "000000000000200"}, {196, 220, L("1234", 25)}, {221, 221, "1"}, {222, 223, "05"},
      {224, 224, "1"}, {225, 227, "030"}, {228, 229, "09"}, {230, 240, Bl(11)}});
  // Segment Q holds the payer and has to follow its P line directly, with the next sequence number
  // and the same movement code.
  ConfereRegistro(l[3], 240, {
      {1, 3, "104"}, {4, 7, "0001"}, {8, 8, "3"}, {9, 13, "00002"}, {14, 14, "Q"}, {15, 15, " "},
      {16, 17, "01"}, {18, 18, "9"}, {19, 33, "000012345678909"}, {34, 73, L("JOSE DA SILVA", 40)},
      {74, 113, L("RUA DAS FLORES 100 SALA 2", 40)}, {114, 128, L("CENTRO", 15)}, {129, 136, "88010000"},
      {137, 151, L("FLORIANOPOLIS", 15)}, {152, 153, "SC"}, {154, 154, "0"}, {155, 169, Ze(15)},
      {170, 240, Bl(71)}});
  // The second slip: its own sequence numbers, movement, issue and the payer as a person.
  EXPECT_EQ(l[4].mid(8, 9), "00003P 31");
  EXPECT_EQ(l[4].mid(60, 2), "52");
  EXPECT_EQ(l[5].mid(8, 10), "00004Q 311");
  // The batch counts its own header and trailer: four segment lines plus two make 000006.
  ConfereRegistro(l[6], 240, {
      {1, 3, "104"}, {4, 7, "0001"}, {8, 8, "5"}, {9, 17, Bl(9)}, {18, 23, "000006"}, {24, 29, Ze(6)},
      {30, 46, Ze(17)}, {47, 69, Bl(23)}, {70, 75, Ze(6)}, {76, 92, Ze(17)}, {93, 240, Bl(148)}});
  // The file trailer uses batch number 9999 and gives one batch and eight records, with itself and
  // the file header included.
  ConfereRegistro(l[7], 240, {
      {1, 3, "104"}, {4, 7, "9999"}, {8, 8, "9"}, {9, 17, Bl(9)}, {18, 23, "000001"}, {24, 29, "000008"},
      {30, 240, Bl(211)}});
}

TEST(RemessaCNAB240, ContagensDeLinhas) {
  // Ten slips take the sequence numbers and totals to two digits, which one or three slips would
  // not.
  for (int n : {1, 3, 10}) {
    Remessa r;
    r.cob.LayoutArquivo = laCNAB240;
    for (int i = 0; i < n; ++i) r.Add(*gbcob::Titulo("104"));
    const QStringList l = r.Gera();
    ASSERT_EQ(l.size(), 2 * n + 4);
    for (int i = 0; i < 2 * n; ++i)
      EXPECT_EQ(l[2 + i].mid(8, 6), QString::number(i + 1).rightJustified(5, u'0') + (i % 2 ? "Q" : "P"));
    // For ten slips the batch trailer says 22, twenty segment lines and two batch records, and the
    // file trailer below says 24.
    EXPECT_EQ(l[2 * n + 2].mid(17, 6), QString::number(2 * n + 2).rightJustified(6, u'0'));
    EXPECT_EQ(l[2 * n + 3].mid(23, 6), QString::number(2 * n + 4).rightJustified(6, u'0'));
    EXPECT_EQ(l[0].mid(191, 20), Bl(20)) << "tmRemessa leaves the test mark out";
  }
}

TEST(RemessaCNAB240, JurosDescontoProtestoEBaixa) {
  // Has to equal the due date of the fixture's slip, since the expected day counts are measured
  // from it.
  const TDateTime venc = EncodeDate(2025, 3, 10);
  const struct {
    double juros;
    TDateTime dataJuros;
    double desconto;
    TDateTime dataDesconto;
    TDateTime protesto, baixa;
    // Two groups of 24 characters, interest then discount, each with a code, eight digits of date
    // and fifteen of amount. No interest gives code 4 and drops even a date that is set; an amount
    // without a date keeps code 1 and eight zeros.
    const char* p118a165;  // interest and discount
    // A code and two digits for protest, then a code and three digits for write-off. A date that
    // is unset, on the due date or before it gives 3 with 00 and 2 with 000; five and thirty days
    // after it give 105 and 1030.
    const char* p221a227;  // protest and write-off
  } casos[] = {
      {0, 0, 0, 0, 0, 0,
       "400000000000000000000000000000000000000000000000", "3002000"},
      {2.5, 0, 0, 0, venc, venc - 1,
       "100000000000000000000250000000000000000000000000", "3002000"},
      {2.5, venc + 1, 1, 0, venc + 5, venc + 30,
       "111032025000000000000250100000000000000000000100", "1051030"},
      {0, venc + 1, 1, venc - 5, venc + 105, venc + 1000,
       "400000000000000000000000105032025000000000000100", "1051000"},
  };
  for (const auto& c : casos) {
    Remessa r;
    r.cob.LayoutArquivo = laCNAB240;
    TgbTitulo& t = r.Add(*gbcob::Titulo("104"));
    t.ValorMoraJuros = c.juros;
    t.DataMoraJuros = c.dataJuros;
    t.ValorDesconto = c.desconto;
    t.DataDesconto = c.dataDesconto;
    t.DataProtesto = c.protesto;
    t.DataBaixa = c.baixa;
    const QString p = r.Gera()[2];
    EXPECT_EQ(p.mid(117, 48), QString::fromLatin1(c.p118a165)) << c.juros << " " << c.desconto;
    EXPECT_EQ(p.mid(220, 7), QString::fromLatin1(c.p221a227)) << c.juros << " " << c.desconto;
  }
}

// The codes belong to the layout and cannot be shared with the CNAB400 table for 341: cancelling a
// protest is 10 here and 18 there, and granting a discount is accepted here but refused there.
TEST(RemessaCNAB240, MovimentosEmissaoEEspecies) {
  const struct {
    TTipoOcorrencia ocorrencia;
    const char* movimento;
  } movimentos[] = {{toRemessaRegistrar, "01"}, {toRemessaBaixar, "02"}, {toRemessaConcederAbatimento, "04"},
                    {toRemessaCancelarAbatimento, "05"}, {toRemessaAlterarVencimento, "06"},
                    {toRemessaConcederDesconto, "07"}, {toRemessaCancelarDesconto, "08"}, {toRemessaProtestar, "09"},
                    {toRemessaCancelarInstrucaoProtesto, "10"}, {toRemessaDispensarJuros, "31"},
                    {toRemessaAlterarNomeEnderecoSacado, "31"}, {toRemessaDebitarEmConta, nullptr},
                    {toRemessaAlterarNumeroControle, nullptr}, {toRemessaOutrasOcorrencias, nullptr},
                    {toRetornoRegistroConfirmado, nullptr}};
  for (const auto& m : movimentos) {
    Remessa r;
    r.cob.LayoutArquivo = laCNAB240;
    r.Add(*gbcob::Titulo("104")).TipoOcorrencia = m.ocorrencia;
    if (m.movimento) {
      const QStringList l = r.Gera();
      // The movement stands in both segments of the slip, and the two must agree.
      EXPECT_EQ(l[2].mid(15, 2), m.movimento);
      EXPECT_EQ(l[3].mid(15, 2), m.movimento);
    } else {
      EXPECT_EQ(Mensagem([&] { r.cob.GerarRemessa(); }),
                QString::fromUtf8("Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: NF1234-1"));
    }
  }
  const struct {
    TEmissaoBoleto emissao;
    // The two digits at positions 61 to 62 of segment P, both derived from the one issue setting.
    const char* codigo;
  } emissoes[] = {{ebBancoEmite, "11"}, {ebClienteEmite, "22"}, {ebBancoReemite, "41"}, {ebBancoNaoReemite, "52"}};
  for (const auto& e : emissoes) {
    Remessa r;
    r.cob.LayoutArquivo = laCNAB240;
    r.Add(*gbcob::Titulo("104")).EmissaoBoleto = e.emissao;
    EXPECT_EQ(r.Gera()[2].mid(60, 2), e.codigo);
  }
  const struct {
    TEspecieDocumento especie;
    const char* codigo;
  } especies[] = {{edCheque, "01"}, {edDuplicataMercantialIndicacao, "03"}, {edDuplicataServico, "04"},
                  {edDuplicataServicoIndicacao, "05"}, {edDuplicataRural, "06"}, {edLetraCambio, "07"},
                  {edNotaCreditoComercial, "08"}, {edNotaCreditoExportacao, "09"}, {edNotaCreditoIndustrial, "10"},
                  {edNotaCreditoRural, "11"}, {edNotaPromissoria, "12"}, {edNotaPromissoriaRural, "13"},
                  {edTriplicataMercantil, "14"}, {edTriplicataServico, "15"}, {edNotaSeguro, "16"},
                  {edRecibo, "17"}, {edFatura, "18"}, {edNotaDebito, "19"}, {edApoliceSeguro, "20"},
                  {edMensalidadeEscolar, "21"}, {edParcelaConsorcio, "22"}, {edWarrant, "99"}};
  for (const auto& e : especies) {
    Remessa r;
    r.cob.LayoutArquivo = laCNAB240;
    r.Add(*gbcob::Titulo("104")).EspecieDocumento = e.especie;
    // The code is followed by A because this slip keeps the fixture's acceptance. A cheque is 01
    // in this layout but 99 in the one for 341.
    EXPECT_EQ(r.Gera()[2].mid(106, 3), QString::fromLatin1(e.codigo) + "A") << e.especie;
  }
}

// GerarRemessa refuses in two ways, by raising an error with a message or by quietly returning
// false, so callers have to handle both. Either way the file already on disk must stay as it was.
TEST(RemessaColecao, RecusasEArquivoIntacto) {
  const QString antigo = "conteúdo anterior\r\n";
  const struct {
    const char* banco;  // of the first slip; empty: no slip
    TLayoutArquivo layout;
    const char* segundo;  // bank of a second slip
    const char* mensagem;  // empty: false without a message
    // Replaces the first slip's number when given. For 12A the message shows it filled with zeros
    // to seventeen characters, so the check digit is computed on the padded number.
    const char* nosso = nullptr;
  } casos[] = {
      {"", laCNAB400, "", "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"},
      {"999", laCNAB400, "", "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
      {"001", laCNAB400, "", "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA"},
      {"237", laCNAB400, "", ""},
      {"104", laOutro, "", ""},
      {"104", laCNAB400, "341", "Titulo não pertence ao banco 104 - Caixa Econ. Federal"},
      {"341", laCNAB240, "104", "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
      {"104", laCNAB240, "653", "O título (Nosso Número: 12345678) não pertence ao banco 104 (Caixa Econ. Federal)"},
      {"104", laCNAB400, "", "Banco 104: \"0000000000000012A\" não é um número para o cálculo do dígito verificador.",
       "12A"},
  };
  for (const auto& c : casos) {
    Remessa r;
    r.cob.LayoutArquivo = c.layout;
    // Tests the first character, so an empty text leaves the collection without slips.
    if (*c.banco) r.Add(*gbcob::Titulo(c.banco));
    if (c.nosso) r.cob.Titulos[0]->NossoNumero = c.nosso;
    if (*c.segundo) r.Add(*gbcob::Titulo(c.segundo));
    // Written before the attempt, so that a refusal coming after the file was opened or cut short
    // would show.
    gbcob::Grava(r.cob.NomeArquivo, antigo.toUtf8());
    if (*c.mensagem)
      EXPECT_EQ(Mensagem([&] { r.cob.GerarRemessa(); }), QString::fromUtf8(c.mensagem)) << c.banco;
    else
      EXPECT_FALSE(r.cob.GerarRemessa()) << c.banco;
    EXPECT_EQ(gbcob::Le(r.cob.NomeArquivo), antigo.toUtf8()) << c.banco;
    // No partly written or temporary file may remain beside the old one.
    EXPECT_EQ(QDir(r.dir.path()).entryList(QDir::Files), QStringList{"remessa.rem"}) << c.banco;
  }
}

// Generating a remittance also changes the collection: a movement other than tmRemessaTeste ends
// up as tmRemessa, whatever it was before.
TEST(RemessaColecao, TipoDeMovimentoEArquivoSubstituido) {
  const struct {
    TTipoMovimento antes, depois;
  } casos[] = {{tmRetornoTeste, tmRemessa}, {tmRetorno, tmRemessa}, {tmOutro, tmRemessa},
               {tmRemessa, tmRemessa}, {tmRemessaTeste, tmRemessaTeste}};
  for (const auto& c : casos) {
    Remessa r(c.antes);
    r.cob.LayoutArquivo = laCNAB240;
    r.Add(*gbcob::Titulo("104"));
    // The old content must be replaced, not added to, or the first line read back would not be the
    // new header.
    gbcob::Grava(r.cob.NomeArquivo, "antigo");
    const QStringList l = r.Gera();
    EXPECT_EQ(r.cob.TipoMovimento, c.depois);
    // The test mark follows the movement after the call, so tmRetornoTeste, which becomes
    // tmRemessa, leaves these positions blank.
    EXPECT_EQ(l[0].mid(191, 13), c.depois == tmRemessaTeste ? "REMESSA-TESTE" : Bl(13));
  }
}

}  // namespace
