// The e-document hub: which manager a company's MENSAGEIRO picks, the parameters it leaves
// loaded, and the small lookups beside it.
#include <QFileInfo>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "module/framework/U_Ganchos.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/entry/test_entry_support.h"
#include "platform/ui/testing/BoxScript.h"

namespace {

class EdocTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
  }
  void TearDown() override {
    // What a test registers or loads is not held by the fixture and would reach the next test. The
    // factories of the first test also refer to a vector local to it, so they must not stay
    // registered after it ends.
    RegistrarGerenciadorEdoc(TRotaEdoc::Servidor, nullptr);
    RegistrarGerenciadorEdoc(TRotaEdoc::Componentes, nullptr);
    LimparParametrosEdoc();
    ModuleTest::TearDown();
  }
  // nullopt: the company has no parameter row.
  void Mensageiro(int empresa, std::optional<std::string> valor) {
    // Deleting first leaves the company with at most one row, and with none when there is no value
    // to insert. An empty text is bound as null, which is how Oracle stores one.
    Exec("delete from tavro_nfe.parametros where codigo_empresa = " + std::to_string(empresa));
    if (!valor) return;
    sqlengine::Binds b;
    b.set("M", valor->empty() ? sqlengine::Value::null() : sqlengine::Value::text(*valor));
    Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro) values (" + std::to_string(empresa) + ", :M)", b);
  }
};

// A manager that tells which route built it.
struct Gerenciador final : IImplementsEdoc {
  TRotaEdoc rota;
  int transportadora;
  Gerenciador(TRotaEdoc r, int t) : rota(r), transportadora(t) {}
  // The remaining methods exist to satisfy the interface; the test reads back just the route and
  // the carrier number.
  void parametroControleDataFaturamento(int, const QString&, int) override {}
  void gerenciarRomaneio() override {}
  void gerenciarCTe() override {}
  void gerenciarMDFe() override {}
  void gerenciarViagem() override {}
  void gerenciarNFSe(int) override {}
  void gerenciarOrdemCompra(int) override {}
  TNFe gerenciarNFe(int) override { return {}; }
  void fncSetIdentificador(const QString&) override {}
  void fncSetEmitenteCTe(double) override {}
  TQuery* selecionarNFe() override { return nullptr; }
  TQuery* selecionarCTe() override { return nullptr; }
};

TEST_F(EdocTest, MensageiroExatamenteMVaiAoServidorQualquerOutroAosComponentes) {
  // Owns the managers, since the factories return plain pointers; it lives until the end of the
  // test, so each pointer stays good while it is checked.
  std::vector<std::unique_ptr<Gerenciador>> criados;
  for (TRotaEdoc rota : {TRotaEdoc::Servidor, TRotaEdoc::Componentes})
    RegistrarGerenciadorEdoc(rota, [&criados, rota](TComponent*, int transportadora) {
      criados.push_back(std::make_unique<Gerenciador>(rota, transportadora));
      return criados.back().get();
    });
  // Only an exact upper-case "M" takes the server route. A null value and a missing row both read
  // as an empty text and go to the components.
  const struct {
    std::optional<std::string> valor;
    TRotaEdoc rota;
    const char* lido;
  } casos[] = {{"M", TRotaEdoc::Servidor, "M"},     {"m", TRotaEdoc::Componentes, "m"},
               {" ", TRotaEdoc::Componentes, " "}, {"N", TRotaEdoc::Componentes, "N"},
               {"", TRotaEdoc::Componentes, ""},     {std::nullopt, TRotaEdoc::Componentes, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor.value_or("<sem linha>"));
    Mensageiro(2, c.valor);
    EXPECT_EQ(ObterMensageiro(2), c.lido);
    // The cast holds because both routes were given factories that build a Gerenciador. The 7 is
    // the carrier, which must arrive unchanged, and the 2 is the company whose setting decides.
    auto* g = static_cast<Gerenciador*>(CriarGerenciadorEdoc(7, 2));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rota, c.rota);
    EXPECT_EQ(g->transportadora, 7);
    // Creating the manager also leaves the company's parameters loaded, with the same value
    // ObterMensageiro read.
    EXPECT_EQ(ParametrosEdoc().MENSAGEIRO, c.lido);
  }
}

TEST_F(EdocTest, CargaGuardaAUltimaEmpresaComCnpjSoDigitos) {
  Exec("update tavro_nfe.parametros set caminho_certificado = '/etc/tavro/a1.pfx', senha_certificado = 'x9', "
       "arquivo_logo = 'logo.png' where codigo_empresa = 2");
  CarregarParametrosEdoc(2);
  EXPECT_EQ(ParametrosEdoc().CaminhoCertificado, "/etc/tavro/a1.pfx");
  EXPECT_EQ(ParametrosEdoc().SenhaCertificado, "x9");
  EXPECT_EQ(ParametrosEdoc().ARQUIVO_LOGO, "logo.png");
  // Company 1 has no certificate path, so the path of company 2 must be gone: a load replaces the
  // whole set and does not merge into it.
  CarregarParametrosEdoc(1);
  EXPECT_TRUE(ParametrosEdoc().CaminhoCertificado.isEmpty());
  CarregarParametrosEdoc(2);
  const auto cgc = QString::fromStdString(Scalar("select cgc from tavro_fis.empresa where codigo_empresa = 2").asText());
  // The stored number may carry punctuation and the loaded one must not: 12.345.678/0001-90 would
  // become 12345678000190.
  EXPECT_EQ(ParametrosEdoc().CNPJ, QString(cgc).remove('.').remove('/').remove('-'));
  EXPECT_EQ(ParametrosEdoc().UF,
            QString::fromStdString(Scalar("select uf from tavro_fis.empresa where codigo_empresa = 2").asText()));
  EXPECT_EQ(ParametrosEdoc().MENSAGEIRO, "C");
  // A company without a parameter row loads empty values, not an error.
  CarregarParametrosEdoc(99);
  EXPECT_TRUE(ParametrosEdoc().CNPJ.isEmpty());
  EXPECT_TRUE(ParametrosEdoc().MENSAGEIRO.isEmpty());
}

TEST_F(EdocTest, SemOGerenciadorInstaladoAInicializacaoEAFabricaRecusamNomeandoOGancho) {
  ui::testing::ScriptedUi ui;
  // Company 2 goes through the in-process components; here their unit is taken out.
  RegistrarGerenciadorPadrao(TRotaEdoc::Componentes, nullptr);
  // The destructor restores the default however the test ends, so a failed check here does not
  // break later tests that need the components.
  struct Devolve {
    ~Devolve() {
      RegistrarGerenciadorPadrao(TRotaEdoc::Componentes, [](TComponent* o, int t) { return CriarTF_eDoc_Nativo(o, t); });
    }
  } devolve;
  EXPECT_TRUE(ganchos::Ausentes().contains("gerenciador e-Doc dos componentes"));
  // Caught by hand because the message is checked too: it has to name the same hook that Ausentes
  // lists.
  try {
    CriarGerenciadorEdoc(0, 2);
    ADD_FAILURE() << "a manager without its unit";
  } catch (const ganchos::EGanchoAusente& e) {
    EXPECT_STREQ(e.what(), "Gancho não instalado: gerenciador e-Doc dos componentes");
  }
}

TEST_F(EdocTest, ErroDaConsultaDeParametrosChegaAoChamador) {
  db->failStatement(1, 942, "table or view does not exist");
  // The error must get out. Read as an empty text, a failed query would look like a company
  // without a setting and pick the components.
  EXPECT_ANY_THROW(ObterMensageiro(1));
}

TEST_F(EdocTest, FusoHorarioDoEstadoEPastaTemporaria) {
  Exec("update tavro_mat.estado set fuso_horario = '-04:00' where uf = 'MS'");
  EXPECT_EQ(ObterFusoHorario("MS"), "-04:00");
  // A state that is not in the table gives an empty text and not an error.
  EXPECT_EQ(ObterFusoHorario("XX"), "");
  const QString pasta = ObterDiretorioTemporario();
  ASSERT_FALSE(pasta.isEmpty());
  // The closing slash lets a caller append a file name directly.
  EXPECT_TRUE(pasta.endsWith('/'));
  EXPECT_TRUE(QFileInfo(pasta).isDir());
}

}  // namespace
