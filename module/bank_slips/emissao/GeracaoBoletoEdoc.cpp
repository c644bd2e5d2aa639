// The slip form as both e-document managers use it after a send and in "Documentos": created
// for one run as the application's global instance, released with its queries closed.
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"

namespace {

// Owns one slip form and passes the interface's calls on to it; the form lives exactly as long as
// this object.
class GeracaoPeloFormulario : public IGeracaoBoletos {
public:
  // Publishes the form through the global pointer at once, so code that reaches it by that name
  // works on this run's instance.
  GeracaoPeloFormulario() : form_(std::make_unique<TF_eDocImpressaoBoleto>()) { F_eDocImpressaoBoleto = form_.get(); }
  ~GeracaoPeloFormulario() override {
    // Runs in the destructor body, while form_ still exists; members are destroyed only after the
    // body ends.
    FechaQueries({form_->Q_Impressao_Boleto_Laser.get(), form_->Q_Impressao_Boleto_Avulsa_Laser.get(),
                  form_->Q_Parametros.get(), form_->Q_ParametrosFinanceiro.get(), form_->Q_DadosCedente.get(),
                  form_->Q_Observacao_Banco.get(), form_->Q_AgenciaBoleto.get(), form_->Q_ParametrosCobranca.get(),
                  form_->Q_Duplicata.get()});
    // Cleared only if it still points here: a form created later has put its own address in the
    // global and must keep it.
    if (F_eDocImpressaoBoleto == form_.get()) F_eDocImpressaoBoleto = nullptr;
  }
  void Configurar(double Empresa, int EnviaBoletoApenasSeNaoExistir, int NotaDevolucao) override {
    form_->Empresa = Empresa;
    form_->SetEnviaBoletoApenasSeNaoExistir(EnviaBoletoApenasSeNaoExistir);
    form_->NotaDevolucao = NotaDevolucao;
  }
  bool GerenciarGeracaoBoleto(int Operacao, bool Enviar, bool SomenteLinhaDigitavel, bool SomenteGerado) override {
    return form_->GerenciarGeracaoBoleto(static_cast<TOperacaoBoleto>(Operacao), Enviar, SomenteLinhaDigitavel,
                                         SomenteGerado);
  }
  bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) override {
    return form_->ImprimeBoletoGerado(SequencialTitulo, Visualizar);
  }
  bool VisualizarDuplicatas() override {
    // Closing first makes Open run the query again instead of keeping rows from an earlier call.
    // Without rows no preview opens and the caller gets false.
    form_->Q_Duplicata->Close();
    form_->Q_Duplicata->Open();
    if (form_->Q_Duplicata->IsEmpty()) return false;
    TF_Preview preview;
    preview.Execute(*form_->ppRpDuplicata);
    return true;
  }
  QString carregarBoleto(double SequencialTitulo) override { return form_->carregarBoleto(SequencialTitulo); }
  bool ImprimeBoletosGerados(const QStringList& Boletos) override {
    TStringList lista;
    for (const QString& b : Boletos) lista.Add(b);
    return form_->ImprimeBoletosGerados(lista);
  }

private:
  std::unique_ptr<TF_eDocImpressaoBoleto> form_;
};

// The comma expression discards the call's result and yields true, so initialising this constant
// registers the factory during static initialisation. Each call of the lambda builds a new object,
// hence a new form.
const bool kRegistrado =
    (RegistrarGeracaoBoletosPadrao([] { return std::make_unique<GeracaoPeloFormulario>(); }), true);

}  // namespace
