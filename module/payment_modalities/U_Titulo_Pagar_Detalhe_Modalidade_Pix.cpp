// PIX keys on the four pages that take them: the length and the characters each key type allows,
// the check on leaving the key, and the key stored upper-cased.
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

const struct {
  const char* tipo;
  const char* chave;
  bool limpaAoTrocar;  // Itaú empties the key on a new type
} kChaves[] = {
    {"cxTipoChave", "memoChave", true},
    {"cxDBRG_tipo_chave_pix", "DBM_chave_pix", false},
    {"ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", false},
    {"ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix", false},
};

}  // namespace

int TamanhoChavePix(const QString& tipo) {
  if (tipo == QLatin1String("01") || tipo == QLatin1String("03")) return 14;
  if (tipo == QLatin1String("02")) return 77;
  return 40;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaPix() {
  for (TDBRadioGroup* g : {rgpBanrisulCamaraCompensacao, Ctl<TDBRadioGroup>("rgpSafraCamaraCompensacao")})
    g->OnClick = [this](TObject*) { rgpBanrisulCamaraCompensacaoClick(); };
  for (const auto& k : kChaves) {
    auto* tipo = Ctl<TDBRadioGroup>(k.tipo);
    auto* chave = Ctl<TDBMemo>(k.chave);
    const auto valorTipo = [tipo] {
      const int i = tipo->ItemIndex();
      return i < 0 ? QString() : tipo->Values()->Strings(i);
    };
    const bool banrisul = tipo == ckb_Banrisul_tipo_chave_pix;
    const bool limpa = k.limpaAoTrocar;
    tipo->OnClick = [this, chave, valorTipo, banrisul, limpa](TObject*) {
      chave->SetMaxLength(TamanhoChavePix(valorTipo()));
      // A row's stored type shows without a click, so only a new choice empties the key.
      if (limpa && MainTable && (MainTable->State() == dsInsert || MainTable->State() == dsEdit))
        Campo("CHAVE_PIX")->Clear();
      if (banrisul) ckb_Banrisul_tipo_chave_pixClick();
    };
    chave->OnKeyPress = [chave, valorTipo](TObject*, char16_t& key) {
      const QString t = valorTipo();
      const bool digitos = t == QLatin1String("01") || t == QLatin1String("03");
      if (digitos && key != 8 && (key < u'0' || key > u'9')) {
        key = 0;
        return;
      }
      if (t == QLatin1String("01") && chave->Text().size() == 1 && chave->Text()[0].isDigit()) {
        chave->SetText(QStringLiteral("+55") + chave->Text());
        chave->SetSelStart(int(chave->Text().size()));
      }
      // The memo has no limit of its own: a character beyond the type's length is dropped.
      const int max = chave->MaxLength();
      if (max > 0 && key >= 32 && chave->Text().size() - chave->SelLength() >= max) key = 0;
    };
    chave->OnExit = [this, chave, valorTipo](TObject*) {
      if (const auto recusa = ChecaChavePix(valorTipo(), chave->Text())) {
        MessageDlg(*recusa, mtError, mbOK);
        Abort();
      }
      const QString alta = chave->Text().toUpper();
      if (alta != chave->Text() && MainTable && (MainTable->State() == dsInsert || MainTable->State() == dsEdit))
        Campo("CHAVE_PIX")->SetAsString(alta);
    };
  }
}
