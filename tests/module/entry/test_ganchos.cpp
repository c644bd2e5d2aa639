// The hooks the module's units install into one another: start-up finds every one of them, and
// one taken out stops it with its name instead of reaching a user as a message.
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Ganchos.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Hook names are compared sorted, so the order in which they are reported does not matter.
QStringList Ordenada(QStringList l) {
  l.sort();
  return l;
}

class GanchosTest : public entrytest::ModuleTest {};

}  // namespace

TEST(GanchosInicio, AHookMissingWhenTheModuleStartsStopsTheStartNamingIt) {
  // The registration hands back what was installed before, which is kept here to put it back after
  // the failed start.
  const TCriaTransferenciaExpedicao transferencia = RegistrarTransferenciaExpedicao(nullptr);
  try {
    IniciaBiblioteca();
    ADD_FAILURE() << "the module started without the transfer of shipped boxes";
  } catch (const ganchos::EGanchoAusente& e) {
    EXPECT_STREQ(e.what(), "Ganchos não instalados na inicialização: ITransferenciaExpedicao");
  }
  // Registrations are process-wide: left empty, this hook would also be missing for the tests that
  // follow.
  RegistrarTransferenciaExpedicao(transferencia);
  EXPECT_NO_THROW(IniciaBiblioteca());
}

TEST_F(GanchosTest, StartUpFindsEveryHookAndEachOneTakenOutIsNamed) {
  Sync();
  ASSERT_EQ(ganchos::Ausentes(), QStringList());
  // What each unit installs, taken out one after the other; each registry keeps its own.
  const TCriaTransferenciaExpedicao transferencia = RegistrarTransferenciaExpedicao(nullptr);
  const TCriaArquivoLayoutExpedicao arquivo = RegistrarArquivoLayoutExpedicao(nullptr);
  const TInutilizacaoComponentes inutilizacao = RegistrarInutilizacaoComponentes(nullptr);
  const TCriaGeracaoBoletos boletos = RegistrarGeracaoBoletosPadrao(nullptr);
  RegistrarGeracaoBoletos(nullptr);
  // Puts the hooks back on any way out, a failed assertion or an exception included. The lambda
  // reads the saved values by reference, so they are declared before it and outlive it.
  struct Devolve {
    std::function<void()> f;
    ~Devolve() { f(); }
  } devolve{[&] {
    RegistrarTransferenciaExpedicao(transferencia);
    RegistrarArquivoLayoutExpedicao(arquivo);
    RegistrarInutilizacaoComponentes(inutilizacao);
    RegistrarGeracaoBoletosPadrao(boletos);
    // The manager factories taken out below are not saved; new ones are installed here instead.
    RegistrarGerenciadorPadrao(TRotaEdoc::Servidor, [](TComponent* o, int) { return CriarTF_eDoc(o); });
    RegistrarGerenciadorPadrao(TRotaEdoc::Componentes, [](TComponent* o, int t) { return CriarTF_eDoc_Nativo(o, t); });
    RegistraIntegracoes();
    RegistrarPlugBoleto();
  }};
  // Five registrations are emptied above but four names are missing: slip generation has two of
  // them under one name.
  QStringList ausentes = {"ITransferenciaExpedicao", "IArquivoLayoutExpedicao", "TInutilizacaoComponentes",
                          "IGeracaoBoletos"};
  EXPECT_EQ(Ordenada(ganchos::Ausentes()), Ordenada(ausentes));
  const struct {
    const char* gancho;
    std::function<void()> retira;
  } casos[] = {
      {"gerenciador e-Doc do servidor", [] { RegistrarGerenciadorPadrao(TRotaEdoc::Servidor, nullptr); }},
      {"gerenciador e-Doc dos componentes", [] { RegistrarGerenciadorPadrao(TRotaEdoc::Componentes, nullptr); }},
      {"ICheckoutCartao", [] { RegistrarCheckoutCartao(nullptr); }},
      {"IViagemFormulario", [] { RegistrarViagemFormulario(nullptr); }},
      {"IViagemSoap", [] { RegistrarViagemSoap(nullptr); }},
      {"IRastreabilidade", [] { RegistrarRastreabilidade(nullptr); }},
      {"IRegistroBoletos", [] {
         // Two registrations stand behind this one name, and both are emptied in the same step.
         RegistrarRegistroBoletos(nullptr);
         RegistrarRegistroBoletosPadrao(nullptr);
       }},
      {"TPostReclassificacao", [] { RegistrarReclassificacaoWebhook(nullptr); }},
  };
  // Removals add up: the list starts at four names and ends at twelve, and it is compared in full
  // after every step, so a hook reported under another's name shows at once.
  for (const auto& c : casos) {
    c.retira();
    ausentes << c.gancho;
    EXPECT_EQ(Ordenada(ganchos::Ausentes()), Ordenada(ausentes)) << c.gancho;
  }
  try {
    // With twelve hooks gone, the one exception must carry all their names.
    ganchos::Verificar();
    ADD_FAILURE() << "no hook reported";
  } catch (const ganchos::EGanchoAusente& e) {
    for (const QString& g : ausentes) EXPECT_TRUE(QString::fromUtf8(e.what()).contains(g)) << g.toStdString();
  }
}

namespace {

// The buttons of a form (owned by it, at any depth of ownership) that no operation took.
QStringList BotoesSemOperacao(const TComponent& dono) {
  QStringList r;
  for (int i = 0; i < dono.ComponentCount(); ++i) {
    const TComponent* c = dono.Components(i);
    // A button with a modal result closes its form without a handler, so it counts as served.
    if (const auto* b = dynamic_cast<const TButton*>(c); b && !b->OnClick && b->ModalResult() == 0) r << b->Name();
    // Descends into buttons too, as any component may own others.
    r << BotoesSemOperacao(*c);
  }
  return r;
}

}  // namespace

TEST_F(GanchosTest, BothManagersAreBuiltWithEveryButtonsOperationAndTheirOwnHooks) {
  FillDemo();
  Sync();
  // Without an owner the forms live on the stack and go at the end of the test.
  TF_eDoc servidor(nullptr);
  EXPECT_EQ(BotoesSemOperacao(servidor), QStringList());
  // Converted to bool, the hooks are tested for being set and are not run.
  EXPECT_TRUE(servidor.imprimirDocumentosCTe);
  TF_eDoc_Nativo componentes(nullptr);
  EXPECT_EQ(BotoesSemOperacao(componentes), QStringList());
  EXPECT_TRUE(componentes.DocumentosCTe);
  EXPECT_TRUE(componentes.TransmitirLoteNFe);
  EXPECT_TRUE(componentes.Passos.EmailBoletos);
}
