// "Atualizar Fornecedor": the account or PIX key typed on the row written back to the supplier
// registry, on the user's request and outside the row's save.
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// Copies either the bank account or the PIX key of the current modality row into the supplier's
// record. B_AtualizaCadFornClick asks for confirmation and picks one of the two by paying bank and
// modality code; both paths run their UPDATE through AtualizaFornecedor, with FornecedorDoTitulo
// giving the row to change. Bad input travels as an exception to the click's handler, which shows
// it and aborts. A failing statement is shown inside AtualizaFornecedor and comes back as false,
// so one problem gives one box.
const QString kFalhou = QStringLiteral("Erro ao atualizar os dados do fornecedor. (");
const QString kRecusa = QStringLiteral("Não foi possível atualizar os dados no cad. do fornecedor! (");

// Agency and account numbers go whole: a text column would keep a fraction's ".0".
Variant ComoNumero(const TField* f, const QString& nome) {
  // The integer reading is tried first, so "00123" goes as 123. Text such as "123.0" fails there
  // and goes as a double. Empty text fails both readings and throws, which makes the field
  // mandatory for the caller.
  bool ok = false;
  const QString t = f->AsString().trimmed();
  const long long inteiro = t.toLongLong(&ok);
  if (ok) return Variant(inteiro);
  const double v = t.toDouble(&ok);
  // nome carries its Portuguese article ("a agência") because it is dropped into the middle of the
  // sentence.
  if (!ok) throw Exception(QStringLiteral("'%1' não é um número válido para %2").arg(f->AsString(), nome));
  return Variant(v);
}

}  // namespace

// Returns 0 when the title form is absent, its query is closed or the code is empty. Callers bind
// that 0 as the key, and an update that matches no supplier ends in the "não encontrado" warning.
double TF_Titulo_Pagar_Detalhe_Modalidade::FornecedorDoTitulo() const {
  if (!F_Titulo_Pagar || !F_Titulo_Pagar->Q_TituloPagar->Active()) return 0;
  const TField* f = F_Titulo_Pagar->Q_TituloPagar->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"));
  return Vazio(f) ? 0 : f->AsFloat();
}

// Runs the statement; true when a supplier row was changed. A failing statement has its box.
bool TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaFornecedor(TQuery& q) {
  // The exception stops here on purpose: let through, it would reach the click's handler and be
  // shown a second time. kFalhou ends in an open parenthesis, which is closed after the message.
  try {
    q.ExecSQL();
  } catch (const Exception& e) {
    MessageDlg(kFalhou + e.Message() + QLatin1Char(')'), mtCustom, mbOK);
    return false;
  }
  if (q.RowsAffected() > 0) return true;
  MessageDlg(QStringLiteral("Fornecedor não encontrado no cadastro. Nenhum dado foi atualizado."), mtWarning, mbOK);
  return false;
}

// All checks and conversions come before the query is built, so a bad agency or account leaves the
// supplier untouched. Throws on bad input and must be called where Exception is caught.
void TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaContaFornecedor() {
  if (Vazio(Campo("CODIGO_BANCO_FORNECEDOR"))) throw Exception(QStringLiteral("Banco do fornecedor não informado"));
  const Variant agencia = ComoNumero(Campo("CODIGO_AGENCIA_FORNECEDOR"), QStringLiteral("a agência"));
  const Variant conta = ComoNumero(Campo("CONTA_CORRENTE_FORNECEDOR"), QStringLiteral("a conta corrente"));
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ tavro_mat.fornecedor \n"
                                 "   SET codigo_banco = :banco, \n"
                                 "       codigo_agencia = :agencia, \n"
                                 "       digito_agencia = :digito_agencia, \n"
                                 "       conta_corrente_fornecedor = :conta, \n"
                                 "       digito_conta_corrente = :digito_conta \n"
                                 " WHERE codigo_fornecedor = :fornecedor "));
  q.ParamByName(QStringLiteral("fornecedor")).SetAsFloat(FornecedorDoTitulo());
  q.ParamByName(QStringLiteral("banco")).SetAsFloat(Numero("CODIGO_BANCO_FORNECEDOR"));
  q.ParamByName(QStringLiteral("agencia")).SetValue(agencia);
  // The check digits stay text and are not validated, unlike the agency and account numbers.
  q.ParamByName(QStringLiteral("digito_agencia")).SetAsString(Campo("DIGITO_AGENCIA_FORNECEDOR")->AsString());
  q.ParamByName(QStringLiteral("conta")).SetValue(conta);
  q.ParamByName(QStringLiteral("digito_conta")).SetAsString(Campo("DIGITO_CONTA_FORNECEDOR")->AsString());
  if (AtualizaFornecedor(q)) MessageDlg(QStringLiteral("Dados atualizados!"), mtWarning, mbOK);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick() {
  if (!MainTable || !MainTable->Active()) return;
  if (MessageDlg(QStringLiteral("Confirma a atualização dos dados referente \r\n a banco, agência e conta-corrente no "
                                "cadastro do fornecedor?"),
                 mtInformation, mbYesNo) != mrYes)
    return;
  try {
    const int banco = int(Numero("CODIGO_BANCO_MODALIDADE"));
    const QString m = Codigo();
    // Both conditions are needed: bank 341 with "45" writes the key, while bank 341 with "01", or
    // bank 1 with "45", writes the account.
    const bool pix = (banco == 341 || banco == 237 || banco == 41 || banco == 637) &&
                     (m == QLatin1String("45") || m == QLatin1String("47"));
    if (!pix) {
      AtualizaContaFornecedor();
      return;
    }
    const QString tipo = Campo("TIPO_CHAVE")->AsString().trimmed();
    const QString chave = Campo("CHAVE_PIX")->AsString().trimmed().toUpper();
    // An empty key would blank the one the supplier has.
    if (tipo.isEmpty()) throw Exception(QStringLiteral("Tipo da chave PIX não informado"));
    // Tested after trimming, so a key made only of spaces is refused too.
    if (chave.isEmpty()) throw Exception(QStringLiteral("Chave PIX não informada"));
    // A returned value is the reason for refusal; its text ends up in the box shown by the handler
    // below.
    if (const auto recusa = ChecaChavePix(tipo, chave)) throw Exception(*recusa);
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ tavro_mat.fornecedor \n"
                                   "   SET tipo_chave = :tipo_chave, \n"
                                   "       chave_pix  = :chave_pix \n"
                                   " WHERE codigo_fornecedor = :fornecedor "));
    q.ParamByName(QStringLiteral("fornecedor")).SetAsFloat(FornecedorDoTitulo());
    q.ParamByName(QStringLiteral("tipo_chave")).SetAsString(tipo);
    q.ParamByName(QStringLiteral("chave_pix")).SetAsString(chave);
    // The key path says nothing more once the key is written.
    AtualizaFornecedor(q);
  } catch (const EAbort&) {
    // This handler has to stand before the one for Exception, the base of EAbort; otherwise a
    // silent abort would be shown as an error.
    throw;
  } catch (const Exception& e) {
    MessageDlg(kRecusa + e.Message() + QLatin1Char(')'), mtWarning, mbOK);
    // Raises EAbort after the box, so whatever called the click stops without a second message.
    Abort();
  }
}
