// The settings guard through the issuing run: the fingerprint stored while an account is under
// homologation, the divergences of a homologated account, the refusal with its report.
#include <QCoreApplication>
#include <QImage>

#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"
#include "module/framework/U_TAVRO.h"
#include "platform/report/Render.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

using emissaotest::kEmHomologacao;
using emissaotest::kRecusa;

// Runs GerarBoleto on the issuing form over the demo database and checks what the settings guard
// leaves behind: message boxes, report previews, stored slips and the homologation, history and
// divergence rows. Most tests keep one order: Homologacao places the row, a first Emite stores the
// fingerprint, an UPDATE sets HOMOLOGADO to 1, a setting is changed, and a second Emite compares.
// Reversing the first run and the change would put the changed setting into the fingerprint and
// leave nothing to refuse. The helpers read several columns back as one text joined by '|', the
// form the expectations are written in.
class EmissaoHomologacao : public EmissaoExecucao {
 protected:
  // A homologation row of species 1 and the account; homologado "NULL", "0" or "1". It takes
  // the place of the demo's row, if the account has one.
  void Homologacao(int conta, const char* homologado, int versao = 0) {
    Exec("DELETE FROM TAVRO_FIN.HOMOLOGACAO_BOLETO WHERE ID_ESPECIE_COBRANCA = 1 AND SEQUENCIAL_CONTA_CORRENTE = " +
         std::to_string(conta));
    // homologado is spliced in unquoted, so "NULL" becomes an SQL null and "0" a number; versao 0
    // also stands for null. CHAVE_BOLETO is left out of the insert, so the row starts without a
    // fingerprint.
    Exec("INSERT INTO TAVRO_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO, "
         "VERSAO_CHAVE_BOLETO) VALUES (1, " + std::to_string(conta) + ", " + homologado + ", " +
         (versao ? std::to_string(versao) : std::string("NULL")) + ")");
  }
  // One run over the titles, each generated anew; the boxes of the run.
  std::vector<QString> Emite(std::initializer_list<int> titulos) {
    // A new form and an emptied box list make Caixas() answer for this run alone. The previews are
    // not cleared here: a test that counts them after several runs clears modalsComPreview.previas
    // itself.
    NovoForm();
    boxes.shown.clear();
    Lista(10, titulos);
    form->GerarBoleto("M", "I", 0, Date(), "", true, false, false, false);
    return Caixas();
  }
  // Selects by account alone, while Homologacao writes species 1, so the account must have no row
  // of another species for the answer to be that row.
  std::string Linha(int conta, const char* colunas) {
    return Texto(std::string("SELECT ") + colunas + " FROM TAVRO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = " +
                 std::to_string(conta));
  }
  std::vector<std::string> Divergencias() {
    std::vector<std::string> r;
    const std::string n = Texto("SELECT COUNT(*) FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO");
    // Texto gives back one value, so the rows are fetched one at a time by number. ROWNUM is taken
    // outside the ordered subquery, so that it follows the labels, and filtered one level further
    // out, because ROWNUM = 2 in the same query would match nothing.
    for (int i = 1; i <= std::stoi(n); ++i)
      r.push_back(Texto("SELECT CAMPO_ALTERADO || '|' || VALOR_ANTIGO || '|' || VALOR_NOVO FROM (SELECT D.*, ROWNUM R FROM "
                        "(SELECT * FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY CAMPO_ALTERADO) D) WHERE R = " +
                        std::to_string(i)));
    return r;
  }
  // Each issued run adds a row, so the count tells an accepted second run (2) from a refused one
  // (still 1).
  int Boletos(int titulo) {
    return std::stoi(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " +
                           std::to_string(titulo)));
  }
  // The lines of the report's detail band: label, old value, new value.
  static QStringList LinhasRelatorio(const rpt::Document& d) {
    // The list is flat, three entries to a divergence, which is what splitting "Multa|2|3" at '|'
    // gives.
    QStringList r;
    for (const rpt::Page& p : d.pages)
      for (const rpt::Item* it : p.ItemsOf("Detalhe")) r << it->text;
    return r;
  }
};

// A null HOMOLOGADO counts as under homologation: the run turns it into 0, sets the missing
// version to 1 and records the database user and the date along with the fingerprint.
TEST_F(EmissaoHomologacao, UnderHomologationTheFingerprintIsStoredWithItsHistory) {
  Homologacao(102, "NULL");
  EXPECT_EQ(Emite({2}), std::vector<QString>{kEmHomologacao});
  EXPECT_EQ(boxes.shown.front().caption, QString::fromUtf8(".:: Advertência ::."));
  EXPECT_EQ(Linha(102, "HOMOLOGADO || '|' || VERSAO_CHAVE_BOLETO || '|' || USUARIO_CHAVE_BOLETO || '|' || "
                       "NVL2(DATA_CHAVE_BOLETO, 'data', '-')"),
            "0|1|" + UsuarioBanco().toStdString() + "|data");
  const QString primeira = QString::fromStdString(Linha(102, "CHAVE_BOLETO"));
  // The stored key is enciphered; deciphered with "D" it is a list of 58 values separated by '|'.
  const QStringList valores = SeparaTexto(CifraTexto("D", primeira, ""), "|");
  ASSERT_EQ(valores.size(), 58);
  // Indexes here start at 0 and the guard's positions at 1: valores[28] is position 29, the one
  // labelled "Multa".
  EXPECT_EQ(valores[28], "2");           // the fine
  EXPECT_EQ(valores[25], "20102");       // the account
  EXPECT_EQ(valores[46], "01102");       // the agency text's first value
  EXPECT_FALSE(primeira.contains("20102"));
  // With a count of 1, each MAX is simply that row's own value: type B, title 2, species 1.
  EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || MAX(TIPO) || '|' || MAX(SEQUENCIAL_TITULO_RECEBER) || '|' || "
                  "MAX(ID_ESPECIE_COBRANCA) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO WHERE SEQUENCIAL_CONTA_CORRENTE = 102"),
            "1|B|2|1");
  EXPECT_EQ(Boletos(2), 1);  // under homologation the slip is issued

  // A second run stores the same settings as another text and adds its history row.
  EXPECT_EQ(Emite({2}), std::vector<QString>{kEmHomologacao});
  const QString segunda = QString::fromStdString(Linha(102, "CHAVE_BOLETO"));
  // Equal settings give a different stored text on each run, so fingerprints can only be compared
  // after deciphering.
  EXPECT_NE(segunda, primeira);
  EXPECT_EQ(CifraTexto("D", segunda, ""), CifraTexto("D", primeira, ""));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "2");
  // Running again does not approve the account; the tests set HOMOLOGADO to 1 themselves.
  EXPECT_EQ(Linha(102, "HOMOLOGADO"), "0");
}

// Homologacao is not called: the test relies on the account of title 2 having no row.
TEST_F(EmissaoHomologacao, AccountWithoutHomologationRowIsNotChecked) {
  // A row another check of this session left is emptied all the same.
  Exec("INSERT INTO TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (CAMPO_ALTERADO, SESSAO_HOMOLOGACAO) VALUES ('Multa', " +
       std::to_string(int64_t(SessaoHomologacao())) + ")");
  EXPECT_TRUE(Emite({2}).empty());
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), "0");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "0");
  EXPECT_EQ(Boletos(2), 1);
}

// A homologated account: its fingerprint stored by a run under homologation, then approved.
TEST_F(EmissaoHomologacao, ChangesAfterHomologationAreRefused) {
  // antes runs before the fingerprint is stored and so becomes part of it; depois runs after the
  // approval and is what the guard must notice.
  struct Caso {
    const char* nome;
    std::vector<std::string> antes, depois;
    int titulo, conta;
    // Each entry is label, old value and new value. A '|' inside a setting cuts it into one more
    // piece, so the address case is expected as a changed count, 58 to 59, and not as a changed
    // field.
    std::vector<std::string> divergencias;  // by label
    // The boxes of the comparing run only. None of them says that nothing is left to print,
    // because title 6 is issued beside the refused one.
    std::vector<QString> caixas;
  } casos[] = {
      {"unchanged", {}, {}, 2, 102, {}, {}},
      {"the fine", {}, {"UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1"}, 2, 102,
       {"Multa|2|3"}, {kRecusa}},
      {"two settings, listed by label",
       {}, {"UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1",
            "UPDATE TAVRO_FIN.CONTA_CORRENTE SET TIPO_CONTA = 'CP' WHERE SEQUENCIAL_CONTA_CORRENTE = 102"},
       2, 102, {"Multa|2|3", "Tipo Conta|CC|CP"}, {kRecusa}},
      {"the correspondent account's number", {},
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET NUMERO_CONTA = '99999' WHERE SEQUENCIAL_CONTA_CORRENTE = 105"}, 4, 105,
       {"Conta Correspondente|20105|99999"}, {kRecusa}},
      {"a '|' in the beneficiary's address",
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET IMPRIME_ENDERECO_CEDENTE = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 102"},
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET ENDERECO = 'Avenida Paulista | bloco B' WHERE SEQUENCIAL_CONTA_CORRENTE = 102"},
       2, 102, {"ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE|58|59"},
       {QString::fromUtf8("Houve Alteração na quantidade de registro que compõem a chave de homologação!"), kRecusa}},
      {"line breaks only", {},
       {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = REPLACE(OBSERVACAO_BOLETO, 'após o', 'após \r\no') "
        "WHERE SEQUENCIAL_CONTA_CORRENTE = 102"},
       2, 102, {}, {}},
  };
  const QString dir = QCoreApplication::applicationDirPath();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The counts below, one history row and one slip of title 6, hold only if nothing of the
    // previous case remains.
    Reinicia();
    for (const auto& s : c.antes) Exec(s);
    Homologacao(c.conta, "0");
    ASSERT_EQ(Emite({c.titulo}), std::vector<QString>{kEmHomologacao});
    // Without a WHERE this approves every row in the table; title 6 is unaffected, since its
    // account has none.
    Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
    for (const auto& s : c.depois) Exec(s);
    modalsComPreview.previas.clear();
    // Title 6, of an account without homologation, is issued in the same run.
    EXPECT_EQ(Emite({c.titulo, 6}), c.caixas);
    // The next title's check emptied the work rows: the report shows what was refused.
    EXPECT_TRUE(Divergencias().empty());
    // The run under homologation stored the first slip; an accepted comparison adds the second, a
    // refused one adds nothing.
    EXPECT_EQ(Boletos(c.titulo), c.divergencias.empty() ? 2 : 1);
    EXPECT_EQ(Boletos(6), 1);
    // The one history row comes from the storing run; comparing writes none, whether it passes or
    // refuses.
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "1");
    if (c.divergencias.empty()) {
      EXPECT_TRUE(modalsComPreview.previas.empty());
    } else {
      ASSERT_EQ(modalsComPreview.previas.size(), 1u);
      const rpt::Document& d = modalsComPreview.previas.front();
      QStringList esperadas;
      for (const auto& l : c.divergencias) esperadas << QString::fromStdString(l).split('|');
      EXPECT_EQ(LinhasRelatorio(d), esperadas);
      EXPECT_EQ(d.page.widthMm, 215.9);
      const QStringList textos = emissaotest::TextosPagina(d, 0);
      EXPECT_TRUE(textos.contains(QString::fromUtf8("Divergências Homologação Boleto")));
      EXPECT_TRUE(textos.contains(QString::fromUtf8("Espécie Cobrança:")));
      EXPECT_TRUE(textos.contains(QString::fromUtf8("1 - Duplicata em boleto"))) << textos.join(" # ").toStdString();
      EXPECT_TRUE(textos.contains(UsuarioBanco()));
      // nome is a plain char pointer, so it is wrapped to compare the text and not the address.
      // The image is saved for this case alone, and renaming the case in the table would silently
      // stop it.
      if (std::string(c.nome) == "two settings, listed by label")
        ASSERT_TRUE(rpt::RenderPageImage(d, 0, 96).save(dir + "/divergencia_homologacao.png"));
    }
  }
}

// The row keeps its version 2 and an empty key, yet still warns and writes history. The change of
// fine that is refused under version 1 then passes.
TEST_F(EmissaoHomologacao, VersionTwoIsStoredEmptyAndNeverCompared) {
  Homologacao(102, "0", 2);
  EXPECT_EQ(Emite({2}), std::vector<QString>{kEmHomologacao});
  EXPECT_EQ(Linha(102, "NVL(CHAVE_BOLETO, '-') || '|' || VERSAO_CHAVE_BOLETO"), "-|2");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "1");
  Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
  Exec("UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1");
  EXPECT_TRUE(Emite({2}).empty());
  EXPECT_TRUE(Divergencias().empty());
  EXPECT_EQ(Boletos(2), 2);
}

TEST_F(EmissaoHomologacao, HomologatedWithoutStoredFingerprintIsAChangedCount) {
  Homologacao(102, "1");
  // The count is checked first and has its own box, then comes the refusal. As the only title is
  // refused, the run also reports that there is nothing to print.
  EXPECT_EQ(Emite({2}),
            (std::vector<QString>{QString::fromUtf8("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
                                  kRecusa, QString::fromUtf8("Nenhum Boleto a Ser Impresso!")}));
  // A missing key counts as 0 values against the 58 of the current settings. The row is still
  // there to read because no later title was checked in this run.
  EXPECT_EQ(Divergencias(), std::vector<std::string>{"ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE|0|58"});
  EXPECT_EQ(Boletos(2), 0);
}

TEST_F(EmissaoHomologacao, AFailingGuardStillRefusesAndReachesTheCaller) {
  Homologacao(102, "0");
  Emite({2});
  Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
  Exec("UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1");
  Exec("UPDATE TAVRO_FIN.CONTA_CORRENTE SET TIPO_CONTA = 'CP' WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
  // Two settings were changed so that the guard inserts two divergences. The counter sits after
  // the &&, so it moves only on those inserts, and the second one throws.
  int insercoes = 0;
  db->setFaultHook([&](const std::string& sql, int64_t) {
    if (QString::fromStdString(sql).contains("insert into tavro_fin.divergencia_homologacao_boleto", Qt::CaseInsensitive) &&
        ++insercoes == 2)
      throw sqlengine::Error(20001, "Falha provocada");
  });
  // The steps of Emite are repeated here because GerarBoleto throws, and the boxes must still be
  // read afterwards.
  NovoForm();
  boxes.shown.clear();
  modalsComPreview.previas.clear();
  Lista(10, {2});
  EXPECT_ANY_THROW(form->GerarBoleto("M", "I", 0, Date(), "", true, false, false, false));
  // The hook holds insercoes by reference, so it is removed before that local goes out of scope.
  db->setFaultHook(nullptr);
  EXPECT_EQ(Caixas(), std::vector<QString>{kRecusa});
  EXPECT_EQ(modalsComPreview.previas.size(), 1u);
  // The divergence flag stays set although the guard failed halfway, and the single slip counted
  // next is the one from the run under homologation.
  EXPECT_TRUE(form->VDivergenciaHomologacao);
  EXPECT_EQ(Boletos(2), 1);
  // The working record is empty again.
  EXPECT_EQ(HomologacaoBoleto().Id_homologacao_boleto, 0);
  EXPECT_TRUE(HomologacaoBoleto().Chave_boleto.isEmpty());
}

// Another session's rows of a recent refusal stay for its report; those older than a day go.
TEST_F(EmissaoHomologacao, TwoSessionsKeepTheirOwnDivergences) {
  // 1 / 1440 of a day is one minute: that row stays, giving a count of 1 and the new value 5. The
  // row two days old is deleted, leaving a count of 0 and no maximum.
  const struct {
    const char* quando;  // when the other session's check ran
    const char* resta;   // what is left of the table after this session's checks
  } casos[] = {{"SYSDATE - 1 / 1440", "1|5"}, {"SYSDATE - 2", "0|NULL"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quando);
    // Both cases share one database, so the rows the previous pass left are deleted by hand;
    // otherwise the two slips expected below would add up.
    Exec("DELETE FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO");
    Exec("DELETE FROM TAVRO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
    Exec("DELETE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2");
    // The offset only has to give a number different from this session's.
    const int64_t outra = int64_t(SessaoHomologacao()) + 1000;
    Exec("INSERT INTO TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
         "SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, SESSAO_HOMOLOGACAO, DATA_DIVERGENCIA) "
         "VALUES (102, 1, 2, 'Multa', '2', '5', " + std::to_string(outra) + ", " + c.quando + ")");
    Homologacao(102, "0");
    Emite({2});
    Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
    EXPECT_TRUE(Emite({2}).empty());
    // In the first case the other session's row is still in the table, so this answer must look at
    // the own session's rows only.
    EXPECT_FALSE(ExisteDivergenciaHomologacao());
    EXPECT_EQ(Boletos(2), 2);
    EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || NVL(MAX(VALOR_NOVO), 'NULL') FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"),
              c.resta);
  }
  // This session's refusal carries the server time of its check.
  Exec("UPDATE TAVRO_FIN.CONTA_CORRENTE SET TIPO_CONTA = 'CP' WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
  // The account is still approved with the fingerprint of the last pass, so the changed account
  // type gives exactly one divergence.
  Emite({2});
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO_HOMOLOGACAO = " +
                  std::to_string(int64_t(SessaoHomologacao())) +
                  " AND DATA_DIVERGENCIA BETWEEN SYSDATE - 1 / 1440 AND SYSDATE"),
            "1");
}

// Positions start at 1 and end at 58, the size of the fingerprint. Different positions may share a
// label, as 45 and 51 do, and 59, past the end, gives an empty text.
TEST(HomologacaoRotulos, PositionsCarryTheirLabels) {
  const struct {
    int posicao;
    const char* rotulo;
  } casos[] = {{1, "Número Documento"}, {29, "Multa"},        {42, "Imprime Comprovante Entrega"},
               {43, "Observação"},      {45, "Conta Correspondente"}, {51, "Conta Correspondente"},
               {53, "Desconto Abatimento Boleto"}, {58, "Exibir Aviso de Término da Faixa"}, {59, ""}};
  for (const auto& c : casos) EXPECT_EQ(RotuloHomologacaoBoleto(c.posicao), QString::fromUtf8(c.rotulo)) << c.posicao;
}

}  // namespace
