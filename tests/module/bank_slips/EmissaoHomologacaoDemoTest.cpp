// The demo's homologation rows against the guard: every homologated account the managers print
// with passes on the demo settings, the copy whose fine was changed afterwards is refused, the
// rows under homologation store their fingerprint, version 2 is never compared.
#include <cstdio>

#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"
#include "module/framework/U_TAVRO.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

using emissaotest::kEmHomologacao;
using emissaotest::kRecusa;
// A run whose only title is refused ends with nothing to print.
const std::vector<QString> kSoRecusa{kRecusa, QString::fromUtf8("Nenhum Boleto a Ser Impresso!")};

class EmissaoHomologacaoDemo : public EmissaoExecucao {
 protected:
  struct Linha {
    int especie, conta;
    std::string homologado, versao, descricao;
  };
  // The demo's homologation rows, with the description of their species.
  std::vector<Linha> Linhas() {
    std::vector<Linha> r;
    const int n = std::stoi(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HOMOLOGACAO_BOLETO"));
    for (int i = 1; i <= n; ++i) {
      const std::string l = Texto(
          "SELECT ID_ESPECIE_COBRANCA || '|' || SEQUENCIAL_CONTA_CORRENTE || '|' || NVL(TO_CHAR(HOMOLOGADO), '-') || '|' || "
          "NVL(TO_CHAR(VERSAO_CHAVE_BOLETO), '-') || '|' || DESCRICAO FROM (SELECT H.*, E.DESCRICAO, ROWNUM R FROM (SELECT * "
          "FROM TAVRO_FIN.HOMOLOGACAO_BOLETO ORDER BY ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE) H, "
          "TAVRO_FIN.ESPECIE_COBRANCA E WHERE E.ID_ESPECIE_COBRANCA = H.ID_ESPECIE_COBRANCA) WHERE R = " +
          std::to_string(i));
      const QStringList c = QString::fromStdString(l).split('|');
      if (c.size() < 5) continue;  // a species the demo does not hold
      r.push_back({c[0].toInt(), c[1].toInt(), c[2].toStdString(), c[3].toStdString(), c[4].toStdString()});
    }
    return r;
  }
  // A title of the first company the run checks against this species and account: the
  // correspondent account when the title has one, else its bank's default account. 0: none.
  int Titulo(int especie, int conta) {
    const std::string t = Texto(
        "SELECT MIN(T.SEQUENCIAL_TITULO_RECEBER) FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.BANCO B, "
        "TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA S WHERE B.CODIGO_BANCO = T.CODIGO_BANCO "
        "AND R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER AND S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
        "AND S.SITUACAO_APROVACAO = 'A' AND T.CODIGO_EMPRESA = 1 AND T.ID_ESPECIE_COBRANCA = " + std::to_string(especie) +
        " AND NVL(T.SEQ_CONTA_CORRESPONDENTE, B.SEQ_CONTA_CORRENTE_DEFAULT) = " + std::to_string(conta));
    return t == "NULL" ? 0 : std::stoi(t);
  }
  std::vector<QString> Emite(int titulo) {
    NovoForm();
    boxes.shown.clear();
    modalsComPreview.previas.clear();
    Lista(10, {titulo});
    form->GerarBoleto("M", "I", 0, Date(), "", true, false, false, false);
    return Caixas();
  }
  int Boletos(int titulo) {
    return std::stoi(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " +
                           std::to_string(titulo)));
  }
  std::string Coluna(int especie, int conta, const char* coluna) {
    return Texto(std::string("SELECT ") + coluna + " FROM TAVRO_FIN.HOMOLOGACAO_BOLETO WHERE ID_ESPECIE_COBRANCA = " +
                 std::to_string(especie) + " AND SEQUENCIAL_CONTA_CORRENTE = " + std::to_string(conta));
  }
  static bool FeitaParaFalhar(const Linha& l) { return l.descricao.find("multa alterada") != std::string::npos; }
};

TEST_F(EmissaoHomologacaoDemo, EveryHomologatedAccountTheManagersPrintWithPassesUnlessMeantToFail) {
  int passam = 0, falham = 0;
  for (const Linha& l : Linhas()) {
    if (l.homologado != "1") continue;
    const int titulo = Titulo(l.especie, l.conta);
    if (!titulo) continue;  // no title of the demo prints with it
    SCOPED_TRACE(l.descricao + " / " + std::to_string(l.conta));
    Reinicia();
    const std::vector<QString> caixas = Emite(titulo);
    if (FeitaParaFalhar(l)) {
      ++falham;
      EXPECT_EQ(caixas, kSoRecusa);
      ASSERT_EQ(modalsComPreview.previas.size(), 1u);
      EXPECT_TRUE(emissaotest::TextosPagina(modalsComPreview.previas.front(), 0).contains("Multa"));
      EXPECT_EQ(Boletos(titulo), 0);
    } else {
      ++passam;
      EXPECT_TRUE(caixas.empty())
          << "the demo's fingerprint no longer matches the demo settings: store it anew with "
             "test_module --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_StoresTheDemoFingerprints'";
      EXPECT_TRUE(modalsComPreview.previas.empty());
      EXPECT_EQ(Boletos(titulo), 1);
    }
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "0");
  }
  // Banestes, the correspondent China Construction, BBM, Ribeirão Preto and Itaú's copy of
  // version 2 pass; Itaú's copy whose fine was changed is refused.
  EXPECT_EQ(passam, 5);
  EXPECT_EQ(falham, 1);
}

TEST_F(EmissaoHomologacaoDemo, TheRefusedCopyNamesTheFineItsStoredValueAndTheNewOne) {
  for (const Linha& l : Linhas()) {
    if (!FeitaParaFalhar(l)) continue;
    const QString chave = QString::fromStdString(Coluna(l.especie, l.conta, "CHAVE_BOLETO"));
    const QStringList valores = SeparaTexto(CifraTexto("D", chave, ""), "|");
    ASSERT_EQ(valores.size(), 58);
    EXPECT_EQ(valores[28], "2");
    EXPECT_EQ(Texto("SELECT MULTA FROM TAVRO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = " + std::to_string(l.especie)),
              "3");
    EXPECT_EQ(Emite(Titulo(l.especie, l.conta)), kSoRecusa);
    ASSERT_EQ(modalsComPreview.previas.size(), 1u);
    QStringList detalhe;
    for (const rpt::Page& p : modalsComPreview.previas.front().pages)
      for (const rpt::Item* it : p.ItemsOf("Detalhe")) detalhe << it->text;
    EXPECT_EQ(detalhe, (QStringList{"Multa", "2", "3"}));
    return;
  }
  FAIL() << "the demo has no copy whose fine was changed";
}

// The rows that are not compared: under homologation (null and 0) and version 2.
TEST_F(EmissaoHomologacaoDemo, RowsUnderHomologationStoreTheirFingerprintAndVersionTwoIsNotCompared) {
  const struct Caso {
    const char* homologado;
    const char* versao;
    std::vector<QString> caixas;
    const char* depois;  // homologado | version | whether a key is stored
  } casos[] = {
      {"-", "-", {kEmHomologacao}, "0|1|1"},
      {"0", "-", {kEmHomologacao}, "0|1|1"},
      {"1", "2", {}, "1|2|0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.homologado) + "/" + c.versao);
    Reinicia();
    int achados = 0;
    for (const Linha& l : Linhas()) {
      if (l.homologado != c.homologado || l.versao != c.versao) continue;
      const int titulo = Titulo(l.especie, l.conta);
      if (!titulo) continue;
      // The component's accounts print before the guard is reached.
      if (Texto("SELECT NVL(UTILIZA_COBREBEMX, 0) FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = " +
                std::to_string(l.conta)) == "1")
        continue;
      ++achados;
      const int antes = Boletos(titulo);
      EXPECT_EQ(Emite(titulo), c.caixas);
      EXPECT_EQ(Boletos(titulo), antes + 1);
      EXPECT_EQ(Coluna(l.especie, l.conta, "HOMOLOGADO || '|' || VERSAO_CHAVE_BOLETO || '|' || NVL2(CHAVE_BOLETO, 1, 0)"),
                c.depois);
    }
    EXPECT_GE(achados, 1);
  }
}

// Not a check: stores the demo's fingerprints through the guard, on the settings each row
// was homologated with, and prints the demo's rows (DemoHomologacaoBoletos.cpp) to paste.
TEST_F(EmissaoHomologacaoDemo, DISABLED_StoresTheDemoFingerprints) {
  // Species 7 was homologated before its fine went from 2 to 3.
  Exec("UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 2 WHERE ID_ESPECIE_COBRANCA = 7");
  for (const Linha& l : Linhas()) {
    if (l.homologado != "1" || l.versao != "1") continue;
    const int titulo = Titulo(l.especie, l.conta);
    if (!titulo) continue;
    const std::string onde = " WHERE ID_ESPECIE_COBRANCA = " + std::to_string(l.especie) +
                             " AND SEQUENCIAL_CONTA_CORRENTE = " + std::to_string(l.conta);
    Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 0, CHAVE_BOLETO = NULL" + onde);
    ASSERT_EQ(Emite(titulo), std::vector<QString>{kEmHomologacao});
    const std::string chave = Texto("SELECT CHAVE_BOLETO FROM TAVRO_FIN.HOMOLOGACAO_BOLETO" + onde);
    std::printf("    {%d, %d, \"1\", 1,", l.especie, l.conta);
    for (size_t i = 0; i < chave.size(); i += 96) std::printf("\n     \"%s\"", chave.substr(i, 96).c_str());
    std::printf("},\n");
  }
}

}  // namespace
