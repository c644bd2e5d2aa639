// Accounts that print through the bank-slip component: what the run writes on the component,
// in order, the page it prints, and the two refusals.
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "platform/report/Render.h"
#include "platform/vendor/CobreBemX.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

// Runs the issuing form against the component and then reads back what was recorded: Emite() makes
// one run on a fresh form, Registro() returns the component's log of that run, and Valor() and
// Coluna() pick out the actual and the expected value. The last two describe the latest run only,
// so a test calls them after Emite().
class EmissaoComponente : public EmissaoExecucao {
 protected:
  void SetUp() override {
    EmissaoExecucao::SetUp();
    // A recognisable password, so that a test can search the component's log and the SQL
    // statements for it afterwards.
    qputenv("TAVRO_COBREBEMX_SENHA_SMTP", "segredo-smtp-77");
    // The images folder with our own banner, written as the installation writes it.
    ASSERT_TRUE(imagens.isValid());
    // The file carries a .gif name but the format is given explicitly as "PNG": without that
    // argument Qt would pick the writer from the suffix, and Qt has no GIF writer, so the save
    // would fail.
    QImage banner(200, 50, QImage::Format_RGB32);
    banner.fill(QColor(20, 90, 160));
    ASSERT_TRUE(banner.save(QDir(imagens.path()).filePath("BannerCBX.gif"), "PNG"));
    Exec("UPDATE TAVRO_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '" + imagens.path().toStdString() + "'");
  }
  // Environment variables belong to the whole process, so the password is removed here or it would
  // reach the tests that run later in the same executable.
  void TearDown() override {
    qunsetenv("TAVRO_COBREBEMX_SENHA_SMTP");
    EmissaoExecucao::TearDown();
  }
  // One run over the titles of key 10; "abort" when it ended silently.
  std::string Emite(std::initializer_list<int> titulos) {
    // The new form and the two clear() calls make the counts of boxes and printed reports belong
    // to this run alone, even when a test calls Emite() in a loop.
    NovoForm();
    boxes.shown.clear();
    impressos.clear();
    Lista(10, titulos);
    try {
      // The three outcomes become text so that one comparison tells them apart. Only EAbort is
      // turned into "abort"; another exception leaves the method and fails the test with its own
      // message.
      return form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false) ? "true" : "false";
    } catch (const EAbort&) {
      return "abort";
    }
  }
  QStringList Registro() const { return form->CobreBemX ? form->CobreBemX->Registro() : QStringList(); }
  // The value written to a member (the last write), or "<none>".
  QString Valor(const QString& membro) const {
    QString r = QStringLiteral("<none>");
    for (const QString& l : Registro())
      if (l.startsWith(membro + "=")) r = l.mid(membro.size() + 1);
    return r;
  }
  // Reads the row on which the form's own query rests after the run, so the expected text comes
  // from the same query as the slip and not from a copy typed into the test.
  QString Coluna(const char* nome) const { return form->Q_Impressao_Boleto_Laser->FieldByName(nome)->AsString(); }
  // Qt deletes the folder when the fixture is destroyed, so the path stored in the parameters is
  // good only during the test.
  QTemporaryDir imagens;
};

// Checks one run from three sides: the sequence of member names, the values of chosen members, and
// the effects outside the component, such as the printer, the tables and the shell. The names are
// compared as a whole list, so an additional, missing or moved write fails even when the values
// are right.
TEST_F(EmissaoComponente, TheTitleIsWrittenOnTheComponentInOrderAndPrintedAlone) {
  // Invoice 1005: title 13 (a bank with its own receipt) and 14; the component prints 13 and
  // the run ends.
  const std::string antes14 = Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 14");
  // "abort" is the expected end here, not an error: the run stops after handing title 13 to the
  // component. That is why the bank number of title 14 is read before the run and compared again
  // at the end.
  EXPECT_EQ(Emite({13, 14}), "abort");
  EXPECT_TRUE(boxes.shown.empty());
  // Keeps the part before the first "=", so this list tests order alone; a method call without "="
  // stays whole, as in "DocumentosCobranca.Clear()".
  QStringList membros;
  for (const QString& l : Registro()) membros << l.section('=', 0, 0);
  const QString d = "DocumentosCobranca[0].";
  EXPECT_EQ(membros,
            (QStringList{"CodigoAgencia", "NumeroContaCorrente", "CodigoCedente", "InicioNossoNumero", "FimNossoNumero",
                         "ProximoNossoNumero", "PadroesBoleto.PadroesBoletoEmail.SMTP.Servidor",
                         "PadroesBoleto.PadroesBoletoEmail.SMTP.Porta", "PadroesBoleto.PadroesBoletoEmail.SMTP.Usuario",
                         "PadroesBoleto.PadroesBoletoEmail.SMTP.Senha", "PadroesBoleto.PadroesBoletoEmail.URLImagensCodigoBarras",
                         "PadroesBoleto.PadroesBoletoEmail.URLLogotipo", "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.Assunto",
                         "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Endereco",
                         "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Nome",
                         "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.FormaEnvio",
                         "PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras",
                         "PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo", "PadroesBoleto.PadroesBoletoImpresso.MargemSuperior",
                         "DocumentosCobranca.Clear()", "PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto",
                         "PadroesBoleto.PadroesBoletoImpresso.HTMLReciboPersonalizado", "DocumentosCobranca.Add()",
                         d + "NumeroDocumento", d + "NomeSacado", d + "CNPJSacado", d + "EnderecoSacado", d + "BairroSacado",
                         d + "CidadeSacado", d + "EstadoSacado", d + "CepSacado", d + "DataDocumento", d + "DataProcessamento",
                         d + "DataVencimento", d + "ValorDocumento", d + "ValorJurosDiaAtraso", d + "PercentualJurosDiaAtraso",
                         d + "valorMultaAtraso", d + "ValorDesconto", d + "ValorOutrosAcrescimos",
                         d + "PadroesBoleto.Demonstrativo", d + "PadroesBoleto.InstrucoesCaixa",
                         d + "EnderecosEmailSacado.Add()", d + "EnderecosEmailSacado[0].Nome",
                         d + "EnderecosEmailSacado[0].Endereco", d + "ControleProcessamentoDocumento.Imprime",
                         d + "ControleProcessamentoDocumento.EnviaEmail", d + "ControleProcessamentoDocumento.GravaRemessa",
                         d + "NossoNumero", d + "CalculaDacNossoNumero", "ImprimeBoletosSemPreview()"}));
  const QString hoje = FormatDateTime("dd/mm/yyyy", Date());
  // The literal is a single backslash. The temporary path does not end in one, so the run is
  // expected to append it before adding the banner's file name.
  const QString pasta = imagens.path() + "\\";
  // Built after the run because several entries call Coluna(), which needs the form's query on its
  // row. Amounts are expected with a decimal comma, and the password only as "***".
  const struct {
    QString membro, valor;
  } valores[] = {
      {"CodigoAgencia", "02110-7"},
      {"NumeroContaCorrente", "30110-4"},
      {"CodigoCedente", Coluna("CODIGO_CEDENTE_FORMATADO").trimmed()},
      {"InicioNossoNumero", "1"},
      {"FimNossoNumero", "4"},
      {"ProximoNossoNumero", "2"},
      {"PadroesBoleto.PadroesBoletoEmail.SMTP.Servidor", "localhost"},
      {"PadroesBoleto.PadroesBoletoEmail.SMTP.Porta", "25"},
      {"PadroesBoleto.PadroesBoletoEmail.SMTP.Senha", "***"},
      {"PadroesBoleto.PadroesBoletoEmail.PadroesEmail.Assunto", QString::fromUtf8("Boleto de Cobrança")},
      {"PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Endereco", Coluna("EMAIL_FINANCEIRO")},
      {"PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Nome", Coluna("NOME_EMPRESA")},
      {"PadroesBoleto.PadroesBoletoEmail.PadroesEmail.FormaEnvio", "0"},
      {"PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras", pasta},
      {"PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo", pasta + "BannerCBX.gif"},
      {"PadroesBoleto.PadroesBoletoImpresso.MargemSuperior", "3"},
      {"PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto", "PadraoReciboPersonalizado"},
      {d + "NumeroDocumento", "DM5013-1"},
      {d + "NomeSacado", Coluna("NOME_CLIENTE")},
      {d + "CNPJSacado", Coluna("CNPJ_CLIENTE")},
      {d + "CepSacado", Coluna("CEP")},
      {d + "DataDocumento", hoje},
      {d + "DataVencimento", FormatDateTime("dd/mm/yyyy", form->Q_Impressao_Boleto_Laser->FieldByName("DATA_VENCIMENTO")->AsDateTime())},
      {d + "ValorDocumento", "870,25"},
      {d + "ValorDesconto", "0"},
      {d + "PadroesBoleto.InstrucoesCaixa", ""},
      {d + "EnderecosEmailSacado[0].Nome", Coluna("NOME_CLIENTE")},
      {d + "ControleProcessamentoDocumento.Imprime", "0"},
      {d + "NossoNumero", "41"},
  };
  // EXPECT and not ASSERT, so one wrong member does not hide the others; the streamed name tells
  // which one failed.
  for (const auto& v : valores) EXPECT_EQ(Valor(v.membro), v.valor) << v.membro.toStdString();
  // One page in the printer, nothing stored, no e-mail, no merge; title 14 untouched.
  ASSERT_EQ(impressos.size(), 1u);
  // The size checks use ASSERT because front() on an empty list is undefined behaviour.
  ASSERT_EQ(impressos.front().pages.size(), 1u);
  // The component received the bare number 41, but the page must show it with its check digit,
  // which makes it "41-8".
  EXPECT_TRUE(emissaotest::TextosPagina(impressos.front(), 0).contains(cobrebemx::NossoNumeroComDac("41")));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (13, 14)"), "0");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO"), "0");
  EXPECT_TRUE(shell.isEmpty());
  EXPECT_EQ(Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 14"), antes14);
  // The password is in no record, statement or box.
  for (const QString& l : Registro()) EXPECT_FALSE(l.contains("segredo-smtp-77"));
  // Looks through the recorded SQL too, since a password could be missing from the component's log
  // and still be written to a table.
  for (const auto& s : Statements()) EXPECT_EQ(s.find("segredo-smtp-77"), std::string::npos);
  ASSERT_TRUE(rpt::RenderPageImage(impressos.front(), 0, 96)
                  .save(QCoreApplication::applicationDirPath() + "/cobrebemx_recibo_personalizado.png"));
}

// Each case changes one part of the data and names only the members that depend on it. An
// abatement of '7.50' becomes a discount of "7,5", but the discount is "0" once the bank's
// observation already states the amount. With a counter of 123456789012 the next number is
// 123456789013, whose 12 digits get no check digit.
TEST_F(EmissaoComponente, ValuesFollowTheAccountThePayerAndTheMethods) {
  struct Caso {
    const char* nome;
    std::vector<std::string> preparo;
    int titulo;
    std::vector<std::pair<QString, QString>> valores;  // member, value ("<none>": not written)
  } casos[] = {
      {"agency without digit, bank without receipt", {}, 14,
       {{"CodigoAgencia", "02111"}, {"PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto", "CarnetReciboTopo"},
        {"PadroesBoleto.PadroesBoletoImpresso.HTMLReciboPersonalizado", "<none>"}}},
      {"folder already ending in a backslash", {"UPDATE TAVRO_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = 'C:\\Tavro\\Img\\'"}, 14,
       {{"PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras", "C:\\Tavro\\Img\\"},
        {"PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo", "C:\\Tavro\\Img\\BannerCBX.gif"}}},
      {"a person pays", {"UPDATE TAVRO_FIN.CLIENTE SET TIPO_INSCRICAO = 'F' WHERE CODIGO_CLIENTE = 1"}, 14,
       {{"DocumentosCobranca[0].CNPJSacado", "<none>"}}},
      {"interest and fine as percentages",
       {"UPDATE TAVRO.CONFIG_TAVRO SET CALCULO_MORA = 'METODO_C', CALCULO_MULTA = 'METODO_A'"}, 14,
       {{"DocumentosCobranca[0].PercentualJurosDiaAtraso", "0,25"},
        {"DocumentosCobranca[0].ValorJurosDiaAtraso", "<none>"},
        {"DocumentosCobranca[0].PercentualMultaAtraso", "2"},
        {"DocumentosCobranca[0].valorMultaAtraso", "<none>"}}},
      {"interest and fine as values", {"UPDATE TAVRO.CONFIG_TAVRO SET CALCULO_MORA = 'METODO_M', CALCULO_MULTA = 'METODO_M'"}, 14,
       {{"DocumentosCobranca[0].ValorJurosDiaAtraso", "0,25"},
        {"DocumentosCobranca[0].PercentualJurosDiaAtraso", "0"},
        {"DocumentosCobranca[0].valorMultaAtraso", "2"}}},
      {"the title's abatement as discount",
       {"INSERT INTO TAVRO_FIN.INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER, CODIGO_INSTRUCAO, COMPLEMENTO) VALUES (14, 4, '7.50')"}, 14,
       {{"DocumentosCobranca[0].ValorDesconto", "7,5"}}},
      {"an observation that states the abatement",
       {"INSERT INTO TAVRO_FIN.INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER, CODIGO_INSTRUCAO, COMPLEMENTO) VALUES (14, 4, '7.50')",
        "UPDATE TAVRO_FIN.BANCO SET OBSERVACAO_BOLETO = 'Abatimento de <valor abatimento>.' WHERE CODIGO_BANCO = 275"},
       14, {{"DocumentosCobranca[0].ValorDesconto", "0"}}},
      {"teller instructions after the placeholders",
       {"UPDATE TAVRO_FIN.BANCO SET OBSERVACAO_BOLETO = 'Cliente <codigo cliente>, NF <numero nota>.' WHERE CODIGO_BANCO = 275"}, 14,
       {{"DocumentosCobranca[0].PadroesBoleto.InstrucoesCaixa", "Cliente 1, NF 1005."}}},
      {"bank 104 loses the first character",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 102"}, 2,
       {{"DocumentosCobranca[0].NossoNumero", "96"}}},
      {"a number longer than the mask gets no check digit",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = 123456789012 WHERE SEQUENCIAL_CONTA_CORRENTE = 111"}, 14,
       {{"DocumentosCobranca[0].NossoNumero", "123456789013"}, {"DocumentosCobranca[0].CalculaDacNossoNumero", "<none>"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    // Preparation goes between the reset and the run. Earlier, the reset could undo it; later, the
    // run would not see it.
    for (const auto& s : c.preparo) Exec(s);
    EXPECT_EQ(Emite({c.titulo}), "abort");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(impressos.size(), 1u);
    for (const auto& [membro, valor] : c.valores) EXPECT_EQ(Valor(membro), valor) << membro.toStdString();
    // The name is wrapped in std::string because comparing two char pointers would compare
    // addresses and not text.
    if (std::string(c.nome) == "agency without digit, bank without receipt")
      ASSERT_TRUE(rpt::RenderPageImage(impressos.front(), 0, 96)
                      .save(QCoreApplication::applicationDirPath() + "/cobrebemx_carne_recibo_topo.png"));
  }
}

// Nothing may reach the printer, yet the title keeps the number it was given: the number is drawn
// before the refusal and is not returned.
TEST_F(EmissaoComponente, RefusalsEndTheRunBeforePrinting) {
  // The two cases for account 102 follow from the lost first character. A counter of 0 draws "1",
  // and without its first character that is empty, hence "()". A counter of 9 draws "10", which
  // becomes "0", hence "(0)". The title itself stores the full number, "1" or "10".
  struct Caso {
    const char* nome;
    std::vector<std::string> preparo;
    int titulo;
    const char* caixa;
    const char* numero;  // the title's nosso número afterwards: drawn and used
  } casos[] = {
      {"no images folder", {"UPDATE TAVRO_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = NULL"}, 14,
       "É necessário informar o caminho das imagens nos Parâmetros Financeiro! ", "41"},
      {"nosso número left empty",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1, NUMERO_BOLETO = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 102"}, 2,
       "Nosso Número em branco ou Inválido ()", "1"},
      {"nosso número that reads as zero",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1, NUMERO_BOLETO = 9 WHERE SEQUENCIAL_CONTA_CORRENTE = 102"}, 2,
       "Nosso Número em branco ou Inválido (0)", "10"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    for (const auto& s : c.preparo) Exec(s);
    EXPECT_EQ(Emite({c.titulo}), "abort");
    // Compares the complete list, so a second box would fail as well as a changed text.
    EXPECT_EQ(Caixas(), std::vector<QString>{QString::fromUtf8(c.caixa)});
    EXPECT_TRUE(impressos.empty());
    EXPECT_EQ(Texto("SELECT NUMERO_TITULO_BANCO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = " +
                    std::to_string(c.titulo)),
              c.numero);
  }
  // From the receivable-title screen the refusal is an exception without the trailing blank.
  Exec("UPDATE TAVRO_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = NULL");
  // The flag is a field of the form, so it must be set after NovoForm() and before the run.
  NovoForm();
  form->ImpressaoBoletoPelaTelaTituloReceber = true;
  Lista(10, {14});
  // EAbort is caught ahead of Exception because, as in the VCL, it is a kind of Exception; the
  // other way round a silent abort would land in the branch that checks the message.
  try {
    form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false);
    ADD_FAILURE() << "no exception";
  } catch (const EAbort&) {
    ADD_FAILURE() << "silent abort";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("É necessário informar o caminho das imagens nos Parâmetros Financeiro!"));
  }
}

// Exercises the component alone, without form or database.
TEST(CobreBemXComponente, UnknownMembersAreRefusedAndTheCheckDigitIsModulo11) {
  auto c = cobrebemx::CriaContaCorrente();
  EXPECT_THROW(c->Set("CodigoAgenciaX", "1"), Exception);
  EXPECT_EQ(VarToStr(c->Get("MascaraNossoNumero")), "11");
  // The digits fit weights 2 to 9 repeated from the right. For 41 the sum is 1*2 + 4*3 = 14, the
  // remainder by 11 is 3, and 11 - 3 = 8. For 12345678901 the sum is 254, the remainder is 1, and
  // the resulting 10 is written as 0.
  const struct {
    const char* numero;
    const char* comDac;
  } casos[] = {{"41", "41-8"}, {"1", "1-9"}, {"12345678901", "12345678901-0"}, {"5", "5-1"}};
  for (const auto& k : casos) EXPECT_EQ(cobrebemx::NossoNumeroComDac(k.numero), k.comDac) << k.numero;
}

}  // namespace
