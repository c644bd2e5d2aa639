// The modality lists of the bank pages: what choosing an entry writes into the row, the
// adjustment of a new row at the five banks whose lists come from the database, and the
// sub-pages the old Bradesco and HSBC pages show for a modality.
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// Null while the title form does not exist, so each caller has to test the result before it reads
// a field.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Reads one column of the supplier named by the CODIGO_FORNECEDOR of the title's current row.
// Without a title form it gives Null, and the callers, which write the result straight into a
// field, then leave that field empty.
Variant DoFornecedor(const char* coluna) {
  TQuery* t = Titulo();
  if (!t) return Null();
  return BuscaValorCampo(QStringLiteral("Tavro_Mat.Fornecedor"), QString::fromLatin1(coluna),
                         QStringLiteral("Codigo_Fornecedor"), QString(),
                         t->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value());
}

// Cleared as a block when a payment goes by PIX. The bank's name is in the list with its code, so
// that the name cannot outlive the bank it describes.
const char* const kContaFavorecido[] = {"CODIGO_BANCO_FORNECEDOR",   "BANCO_CREDITO",
                                        "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                        "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};

// Also cleared when the new modality is itself a slip: a bar code typed for one slip must not
// carry over to the next.
const char* const kBoletoColunas[] = {"CODIGO_BARRA_BOLETO",    "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2",
                                      "LINHA_DIGITAVEL_BLOCO3", "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO",
                                      "DATA_PAGAMENTO_BOLETO"};
// The tribute branch does not clear this list as a whole, only the reference and INSS columns, and
// those only for some codes. A column added here is cleared for transfers and slips but stays for
// tributes.
const char* const kTributoColunas[] = {
    "ID_FGTS",         "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_RECEITA_TRIBUTO",
    "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "EXERCICIO",
    "VALOR_OUTRAS_ENTIDADES", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
const char* const kTransferenciaColunas[] = {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED",
                                             "INDICATIVO_FORMA_PAGAMENTO"};

// The groups of the database-listed banks, tested in this order.
struct TGruposBanco {
  // Key that AjustaPorGrupos searches for; the four Ajusta methods below pass it as a literal
  // number.
  int banco;
  const char* transferencias;
  // A subset of transferencias in each row. A code listed here but missing there would never be
  // tested, because this group is looked at only inside the transfer branch.
  const char* docTed;       // transfers that go through the clearing chamber
  // Compared with V_ModalidadePagamento, the code the row had before, and not with the one just
  // chosen.
  const char* anteriores;   // the previous codes taken as transfers
  const char* boletos;
  const char* tributos;
  const char* pix;
  const char* tributoSemReferencia;  // the tribute code that keeps its reference and INSS columns
  const char* finalidade;            // FINALIDADE_DOC of slips and tributes
  const char* edit;                  // the slip sub-page's plain bar-code edit
  const char* rotulos;               // suffix of the slip bank's labels
  const char* camara;                // clearing-chamber group
};

// The same kind of payment can sit in different groups. Banrisul's PIX code 45 is among its
// transfers and gets its own step there, while Sofisa's 45 and 47 have the pix group and take a
// separate branch. Moving a code between columns therefore changes which row columns are cleared.
const TGruposBanco kGrupos[] = {
    {41, "01, 03, 10, 41, 43, 45", "03, 41, 43, 10", "01, 03, 10, 41, 43, 45", "20, 30, 31", "16, 17, 18", "", "16", "3",
     "edtBanrisulCodBarraTT", "Banrisul", "rgpBanrisulCamaraCompensacao"},
    {637, "01, 03, 05, 41, 43, 44, 50, 70", "03, 41, 43, 44", "01, 03, 05, 41, 43, 44", "30, 31",
     "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27", "45, 47", "16", "3", "edtSofisaCodBarraTT", "Sofisa",
     "rgpSofisaCamaraCompensacao"},
    {756, "01, 03, 05, 41, 43", "03, 41, 43", "01, 03, 05, 41, 43", "30, 31", "16, 17, 18", "", "16", "3",
     "EdtCodBarraSicoob", "Sicoob", "cxDBRadioGroup28"},
    {748, "01, 03, 10, 41", "03, 41", "01, 03, 10, 41", "30, 31", "11, 17, 18", "", "11", "20", "Edt_CodBarraSicredi",
     "Sicredi", "RGCompensacaoSicredi"},
};

}  // namespace

// Runs when an entry is chosen. A fixed list turns the position of the entry into a code, writes
// it and sets the columns that depend on it; a database list only has its description copied.
// Except for the two old pages, which set up their own sub-pages, each path ends in
// ConfiguraPaginaModalidade, so the page is arranged after the row has its new values.
void TF_Titulo_Pagar_Detalhe_Modalidade::ListaChange(const QString& lista) {
  if (!MainTable || !MainTable->Active()) return;
  const auto& entradas = ListaFixa(lista);
  if (entradas.empty()) {
    // A database list stores the code by its binding; the description is the text it shows.
    if (MainTable->State() == dsEdit || MainTable->State() == dsInsert)
      Escreve("DESCRICAO_MODALIDADE", Ctl<TDBLookupComboBox>(lista.toLatin1().constData())->Text());
    ConfiguraPaginaModalidade();
    return;
  }
  // The position is used directly as the index into entradas, so the combo's items and the fixed
  // list must keep the same order and length. With nothing selected it is -1 and codigo is empty.
  const int e = Ctl<TDBComboBox>(lista.toLatin1().constData())->ItemIndex();
  const QString codigo = e >= 0 ? QString::fromLatin1(entradas[size_t(e)].codigo) : QString();
  // With no entry selected the stored code is kept rather than overwritten with an empty one,
  // although the rest of the branch still runs.
  const auto grava = [&] {
    if (e >= 0) Escreve("MODALIDADE_PAGAMENTO", codigo);
  };
  // Separates defaults from rules: what is written only under novo may later be changed by the
  // user and survives a new choice on a stored row, while what is written without it is imposed
  // each time.
  const bool novo = Inserindo();
  const auto inss = [&] { Limpa({"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"}); };
  // Leaves the bank code and name in place, unlike the PIX step, which drops the whole of
  // kContaFavorecido.
  const auto conta = [&] {
    Limpa({"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
  };
  // PIX by key takes the supplier's key; PIX by QR code drops it; both drop the bank account.
  const auto pix = [&](bool chave) {
    // Only an empty key or key type is filled from the supplier, so a key already typed in the row
    // is not replaced.
    if (chave) {
      if (Vazio(Campo("CHAVE_PIX"))) Campo("CHAVE_PIX")->SetValue(DoFornecedor("CHAVE_PIX"));
      if (Vazio(Campo("TIPO_CHAVE"))) Campo("TIPO_CHAVE")->SetValue(DoFornecedor("TIPO_CHAVE"));
    }
    // Key and QR code exclude each other: whichever is chosen, the columns of the other are
    // emptied along with the account.
    for (const char* c : kContaFavorecido) Campo(c)->Clear();
    if (chave) Limpa({"PIX_QRCODE"});
    else Limpa({"TIPO_CHAVE", "CHAVE_PIX"});
  };
  // The sub-page method writes the code itself, so this branch neither calls grava nor reaches the
  // page configuration at the end.
  if (lista == QLatin1String("DBComboBox1")) {
    MostraSubpaginaBradesco(codigo, true);
    return;
  }
  if (lista == QLatin1String("DBComboBox2")) {
    MostraSubpaginaHSBC(codigo, true);
    return;
  }
  if (lista == QLatin1String("dbFormaLancamentoReal")) {
    inss();
    // Starting values for a new row. They go in before the switch so that an entry can override
    // them: entry 7 turns the purpose 20 into 22, and entries 0 to 3 empty the contributor type
    // again.
    if (novo) {
      Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
      Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
      Escreve("FINALIDADE_DOC", QStringLiteral("20"));
    }
    grava();
    const auto contribuinte = [&] { Limpa({"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"}); };
    const auto semConta = [&] {
      Escreve("CONTA_CORRENTE_FORNECEDOR", QString());
      Escreve("DIGITO_CONTA_FORNECEDOR", QString());
    };
    // The cases are positions in the list, not modality codes. Inserting or reordering entries in
    // the fixed list shifts their meaning, here and in the range test after the switch.
    switch (e) {
      case 0: Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("356")); contribuinte(); break;
      case 1: semConta(); contribuinte(); break;
      case 2: contribuinte(); break;
      case 3: Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("356")); semConta(); contribuinte(); break;
      // A null or zero PAGAMENTO_FGTS gives purpose 98, any other value gives 22. On a stored row
      // the purpose is left alone.
      case 4: {
        const TField* fgts = Campo("PAGAMENTO_FGTS");
        if (novo) Escreve("FINALIDADE_DOC", fgts->IsNull() || fgts->AsFloat() == 0 ? QStringLiteral("98") : QStringLiteral("22"));
        break;
      }
      case 5: case 6: case 9: case 10: case 11: case 12:
        if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("22"));
        break;
      case 7:
        // The revenue code and the zero accumulated revenue are only a starting point for a new
        // row; a stored row keeps what was typed.
        if (novo) {
          Escreve("FINALIDADE_DOC", QStringLiteral("22"));
          Escreve("CODIGO_RECEITA_TRIBUTO", QStringLiteral("6106"));
          Campo("VALOR_RECEITA_BRUTA_ACUMULADA")->SetAsFloat(0);
        }
        break;
      // From here to entry 16 the purpose is written on stored rows too, so choosing one of these
      // entries again replaces a purpose changed by hand.
      case 13: Escreve("FINALIDADE_DOC", QStringLiteral("22")); break;
      case 14:
        Escreve("FINALIDADE_DOC", QStringLiteral("22"));
        Escreve("NUMERO_PARCELA_NOTIFICACAO", QStringLiteral("5"));
        break;
      case 15: Escreve("FINALIDADE_DOC", QStringLiteral("98")); break;
      case 16: Escreve("FINALIDADE_DOC", QStringLiteral("98")); contribuinte(); break;
      case 17: case 18: contribuinte(); break;
      default: break;
    }
    // Applies to entries 5 to 14 and also to no selection. It has to follow the defaults, because
    // it empties the person type F that a new row has just received.
    if (!((e >= 0 && e <= 4) || (e >= 15 && e <= 18))) {
      Escreve("RAZAO_SOCIAL_FAVORECIDO", QString());
      Escreve("TIPO_PESSOA_FAVORECIDO", QString());
    }
  } else if (lista == QLatin1String("dbFormaLancamentoUnb")) {
    inss();
    // A new row starts with compensation code 5, whichever entry is chosen. The purpose is not set
    // here but entry by entry in the switch.
    if (novo) {
      Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
      Escreve("CODIGO_COMPENSACAO", QStringLiteral("5"));
    }
    grava();
    const auto contribuinte = [&] { Limpa({"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"}); };
    // Positions again, not codes. Entries 0 to 5 drop the contributor columns, while 6 to 8 write
    // contributor type 1 and purpose 6. Entries 1 to 3 also force the favoured bank to 409, on new
    // and stored rows alike.
    switch (e) {
      case 0:
        contribuinte();
        if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("2"));
        break;
      case 1:
        contribuinte();
        if (novo) {
          Escreve("FINALIDADE_DOC", QStringLiteral("2"));
          Escreve("CODIGO_COMPENSACAO", QStringLiteral("5"));
        }
        Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("409"));
        break;
      case 2:
        contribuinte();
        // This entry goes without a purpose, so the one left by an earlier choice is emptied even
        // on a stored row.
        Escreve("FINALIDADE_DOC", QString());
        Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("409"));
        break;
      case 3:
        contribuinte();
        Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("409"));
        if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("7"));
        break;
      case 4: contribuinte(); break;
      case 5: contribuinte(); Escreve("FINALIDADE_DOC", QStringLiteral("9")); break;
      case 6:
        Escreve("TIPO_CONTRIBUINTE", QStringLiteral("1"));
        Escreve("FINALIDADE_DOC", QStringLiteral("6"));
        if (novo) Escreve("CODIGO_RECEITA_TRIBUTO", QStringLiteral("6106"));
        break;
      case 7: case 8:
        Escreve("TIPO_CONTRIBUINTE", QStringLiteral("1"));
        Escreve("FINALIDADE_DOC", QStringLiteral("6"));
        break;
      default: break;
    }
  } else if (lista == QLatin1String("dbFormaLancamentoCtb")) {
    inss();
    // Purpose and compensation code are not used by these entries' own steps; clearing them
    // removes what a modality chosen earlier left in the row.
    Limpa({"FINALIDADE_DOC", "CODIGO_COMPENSACAO"});
    if (novo) Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
    grava();
    // Only an administrative cheque keeps the branch that writes it.
    if (e != 2) Limpa({"CODIGO_FILIAL"});
  } else if (lista == QLatin1String("dbFormaLancamentoItau")) {
    if (novo) {
      Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
      Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
      Escreve("FINALIDADE_DOC", QStringLiteral("20"));
    }
    grava();
    // These two entries keep the favoured bank but drop agency and account, so values from an
    // earlier account credit do not stay behind.
    if (e == 1 || e == 6) conta();
    // Entry 21 is PIX by key and 22 is PIX by QR code. The Bradesco list further down has them the
    // other way round, 17 for the QR code and 18 for the key, so the index tests cannot be copied
    // from one to the other.
    if (e == 21 || e == 22) {
      pix(e == 21);
      Sub("tbPIX")->PageControl()->SetActivePage(Sub("tbPIX"));
      Ctl<TDBRadioGroup>("cxDBRG_itau_pix")->SetItemIndex(2);
    }
    // Only code 16 uses the INSS parameter. The test is on the code, so it also clears the columns
    // when nothing is selected.
    if (codigo != QLatin1String("16")) inss();
  } else if (lista == QLatin1String("dbFormaLancamentoSantander")) {
    inss();
    // Must run before the entry's own steps: entry 0 writes bank 33 into the row, and any other
    // choice has to take that back first.
    if (Numero("CODIGO_BANCO_MODALIDADE") == 33 && e != 0) {
      // The favoured bank again from the stored row, the supplier or its entity's account: undoes
      // the bank that a credit to a Santander account forced.
      auto q = std::make_unique<TQuery>();
      q->SetDatabaseName(QStringLiteral("Data_Base"));
      // The banks are tried in order: the one stored for this modality row, then the supplier's
      // own, then that of the active account with the lowest id of the supplier's entity. A row
      // not yet stored finds nothing in the first step and so falls through to the supplier.
      q->SQL().SetText(QStringLiteral(
          "SELECT /*PRG #6018 */ NVL((SELECT M.CODIGO_BANCO_FORNECEDOR FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE M\n"
          "                            WHERE M.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade AND ROWNUM = 1),\n"
          "           NVL(F.CODIGO_BANCO, (SELECT C.CODIGO_BANCO FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C\n"
          "                                 WHERE C.ID_CONTA_CORRENTE_ENTIDADE =\n"
          "                                       (SELECT MIN(C2.ID_CONTA_CORRENTE_ENTIDADE)\n"
          "                                          FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C2\n"
          "                                         WHERE C2.ID_ENTIDADE = F.ID_ENTIDADE AND C2.ATIVA = 1))))\n"
          "       CODIGO_BANCO_FORNECEDOR\n"
          "  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_MAT.FORNECEDOR F\n"
          " WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo\n"
          "   AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"));
      q->ParamByName(QStringLiteral("titulo")).SetAsString(Campo("SEQUENCIAL_TITULO_PAGAR")->AsString());
      q->ParamByName(QStringLiteral("titulo_modalidade")).SetAsString(Campo("ID_TITULO_PAGAR_MODALIDADE")->AsString());
      q->Open();
      // If the title or its supplier is not found, the bank already in the row stays. If the row
      // is found but no bank is, a null is written, which empties the column.
      if (!q->IsEmpty()) {
        const Variant banco = q->FieldByName(QStringLiteral("CODIGO_BANCO_FORNECEDOR"))->Value();
        Campo("CODIGO_BANCO_FORNECEDOR")->SetValue(banco);
        // The name is looked up again with the code so that the two columns stay in step.
        Campo("BANCO_CREDITO")->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"),
                                                         QStringLiteral("CODIGO_BANCO"), QString(), banco));
      }
    }
    if (novo) Escreve("FINALIDADE_DOC", QStringLiteral("20"));
    grava();
    if (e == 0) {
      Escreve("CODIGO_COMPENSACAO", QStringLiteral("000"));
      // The user is told before the bank is changed to 33. The agency and account are not touched
      // here, so those still in the row belong to the earlier bank until they are typed again.
      if (Numero("CODIGO_BANCO_FORNECEDOR") != 33) {
        Application->MessageBox(QStringLiteral("Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco "
                                               "Santander para efetuar o pagamento!!"),
                                QStringLiteral(".:: Somente Transferência Bancária ::."), MB_ICONINFORMATION);
        Escreve("CODIGO_BANCO_FORNECEDOR", QStringLiteral("33"));
      }
    } else if (e == 1) {
      Escreve("CODIGO_COMPENSACAO", QStringLiteral("700"));
    } else if (e == 3) {
      conta();
    }
    if (codigo != QLatin1String("16")) inss();
    TQuery* t = Titulo();
    // Entries 0 to 3 pass without a warning. Beyond them, or with nothing selected, an electronic
    // payment note on the title brings up the message; the choice stands all the same.
    if ((e < 0 || e >= 4) && t && !Vazio(t->FieldByName(QStringLiteral("OBSERVACAO_PAGFOR"))))
      MessageDlg(QStringLiteral("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não "
                                "permite o envio.\r\nPor Favor verificar."),
                 mtWarning, mbOK);
  } else if (lista == QLatin1String("DBCBFormaLancamentoBradesco")) {
    if (novo) {
      Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
      Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
      Escreve("FINALIDADE_DOC", QStringLiteral("01"));
    }
    grava();
    if (e == 2) conta();
    if (e == 17 || e == 18) {
      // Here the key is entry 18, so entry 17 takes the QR-code path and empties key and key type.
      pix(e == 18);
      Sub("TabPix")->PageControl()->SetActivePage(Sub("TabPix"));
    }
    if (codigo != QLatin1String("16")) inss();
  } else if (lista == QLatin1String("dbFormaLancamento")) {
    AplicaFormaLancamentoBB();
  }
  // Comes last because the page is arranged from the row as the branches above leave it. A fixed
  // list without a branch of its own has only this step.
  ConfiguraPaginaModalidade();
}

// The four banks differ only in their row of kGrupos; the number passed must be one that the table
// holds.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposBanrisul() { AjustaPorGrupos(41); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSofisa() { AjustaPorGrupos(637); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSicoob() { AjustaPorGrupos(756); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSicredi() { AjustaPorGrupos(748); }

// Adjusts a new row to its current code in three moves: common defaults, then the first group that
// holds the code, then the code kept in V_ModalidadePagamento for the next change. Stored rows are
// left untouched. banco must be in kGrupos, since the row found is used without a test.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaPorGrupos(int banco) {
  if (!Inserindo()) return;
  const TGruposBanco* g = nullptr;
  for (const auto& x : kGrupos)
    if (x.banco == banco) g = &x;
  const QString m = Codigo();
  Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
  Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
  // A bank of 0 means none, so it is turned into null instead of being shown or stored as a bank
  // number.
  if (Numero("CODIGO_BANCO_FORNECEDOR") == 0) Limpa({"CODIGO_BANCO_FORNECEDOR"});
  const QString sufixo = QString::fromLatin1(g->rotulos);
  const auto rotulos = [&] {
    // The label's name is the prefix plus the bank's suffix, for example LblBancoForn and Sofisa
    // give LblBancoFornSofisa. Renaming a label on the form breaks this lookup without a compile
    // error.
    for (const QString& r : {QStringLiteral("LblBancoForn"), QStringLiteral("LblTipoCodigoBarra")})
      Ctl<TLabel>((r + sufixo).toLatin1().constData())->SetCaption(QString());
  };
  const auto limpa = [&](const char* const* cs, size_t n) {
    for (size_t i = 0; i < n; ++i) Campo(cs[i])->Clear();
  };
  const auto boletos = [&] { limpa(kBoletoColunas, std::size(kBoletoColunas)); };
  const auto tributos = [&] { limpa(kTributoColunas, std::size(kTributoColunas)); };
  const auto transferencias = [&] { limpa(kTransferenciaColunas, std::size(kTransferenciaColunas)); };
  if (NoGrupo(QString::fromLatin1(g->transferencias), m)) {
    boletos();
    tributos();
    // The payment form is cleared here and written again as 01 further down, so a transfer always
    // ends with 01.
    Limpa({"INDICATIVO_FORMA_PAGAMENTO", "VALOR_DOCUMENTO"});
    Ctl<TEdit>(g->edit)->SetText(QString());
    // Leaving a slip for a transfer drops the slip's bar-code type too.
    if (!V_ModalidadePagamento.isEmpty() && !NoGrupo(QString::fromLatin1(g->anteriores), V_ModalidadePagamento)) {
      Limpa({"ID_TIPO_CODBAR"});
      rotulos();
    }
    Q_Grid->Close();
    TDBRadioGroup* camara = Ctl<TDBRadioGroup>(g->camara);
    camara->SetEnabled(true);
    const auto padrao = [&](const char* c, const char* v) {
      // Banrisul only fills columns that are still empty, so values already chosen survive a
      // change of transfer code. The other three banks overwrite them each time.
      if (banco != 41 || Vazio(Campo(c))) Escreve(c, QString::fromLatin1(v));
    };
    padrao("FINALIDADE_TED", "5");
    padrao("FINALIDADE_DOC", "20");
    padrao("COMP_TIPO_SERVICO", "01");
    Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
    // For these codes the chamber follows from the modality, so the group is locked and the value
    // written: 03 gives 700, the others 018. For the remaining transfers the group stays enabled
    // and the column is emptied for the user to choose.
    if (NoGrupo(QString::fromLatin1(g->docTed), m)) {
      camara->SetEnabled(false);
      Escreve("CODIGO_COMPENSACAO", m == QLatin1String("03") ? QStringLiteral("700") : QStringLiteral("018"));
    } else {
      Limpa({"CODIGO_COMPENSACAO"});
    }
    if (banco == 41 && m == QLatin1String("45")) {
      // PIX: a key replaces the bank account unless the key type is the account itself.
      if (ckb_Banrisul_tipo_chave_pix->ItemIndex() != 4) {
        for (const char* c : kContaFavorecido) Campo(c)->Clear();
        Limpa({"TIPO_CHAVE", "CHAVE_PIX"});
      }
      Limpa({"PIX_QRCODE"});
      boletos();
      // Written after the chamber step above, which has just emptied the column because 45 is not
      // in docTed.
      Escreve("CODIGO_COMPENSACAO", QStringLiteral("009"));
      // Runs after the clearing, so with another key type the supplier's key replaces whatever was
      // in the row; with index 4 it only fills gaps.
      if (Vazio(Campo("CHAVE_PIX"))) Campo("CHAVE_PIX")->SetValue(DoFornecedor("CHAVE_PIX"));
      if (Vazio(Campo("TIPO_CHAVE"))) Campo("TIPO_CHAVE")->SetValue(DoFornecedor("TIPO_CHAVE"));
      // The key type now chosen decides at once whether the account can be typed.
      ckb_Banrisul_tipo_chave_pixClick();
    }
  } else if (NoGrupo(QString::fromLatin1(g->boletos), m)) {
    // A slip starts with empty transfer, tribute and bar-code columns. The bar-code type, the
    // document value, the labels and the plain edit are left as they are, unlike in the tribute
    // branch.
    transferencias();
    tributos();
    boletos();
    Escreve("FINALIDADE_DOC", QString::fromLatin1(g->finalidade));
  } else if (NoGrupo(QString::fromLatin1(g->tributos), m)) {
    // The tribute columns are not cleared as a whole, so a change between two tribute codes keeps
    // the contributor, the revenue code and the year.
    transferencias();
    boletos();
    Limpa({"ID_TIPO_CODBAR", "VALOR_DOCUMENTO"});
    Ctl<TEdit>(g->edit)->SetText(QString());
    rotulos();
    Q_Grid->Close();
    // The code that keeps these columns is 16 at three of the banks and 11 at Sicredi. Changing
    // from 16 to 17 at Sicoob therefore empties the reference and the INSS parameter but keeps the
    // other tribute columns.
    if (m != QLatin1String(g->tributoSemReferencia))
      Limpa({"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
             "ID_PARAMETRO_PAGAMENTO_INSS"});
    Escreve("FINALIDADE_DOC", QString::fromLatin1(g->finalidade));
  } else if (NoGrupo(QString::fromLatin1(g->pix), m)) {
    for (const char* c : kContaFavorecido) Campo(c)->Clear();
    Limpa({"TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE"});
    boletos();
    // As a result a later change still compares with the code before the PIX: at Sofisa, 30 then
    // 45 then 01 is treated as leaving slip 30 and drops the bar-code type.
    return;  // the previous code stays as it was
  } else {
    // A code in no group has received the common defaults above but nothing else, and does not
    // count as a previous code either.
    return;
  }
  V_ModalidadePagamento = m;
}

// Counterpart of AjustaPorGrupos for a bank whose codes are letters and which has only two groups,
// so it is not in kGrupos. It too acts on new rows only, and writes its defaults before it looks
// at the code.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSafra() {
  if (!Inserindo()) return;
  const QString m = Codigo();
  Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
  Escreve("TIPO_CONTRIBUINTE", QStringLiteral("2"));
  if (Numero("CODIGO_BANCO_FORNECEDOR") == 0) Limpa({"CODIGO_BANCO_FORNECEDOR"});
  Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
  Escreve("TIPO_DOCUMENTO", QStringLiteral("OUT"));
  const auto limpa = [&](const char* const* cs, size_t n) {
    for (size_t i = 0; i < n; ++i) Campo(cs[i])->Clear();
  };
  if (NoGrupo(QStringLiteral("CC, DOC, TED, CHQ"), m)) {
    limpa(kBoletoColunas, std::size(kBoletoColunas));
    limpa(kTributoColunas, std::size(kTributoColunas));
    // The purpose is emptied for transfers, whereas the banks in kGrupos receive a default one
    // here.
    Limpa({"VALOR_DOCUMENTO", "FINALIDADE_DOC"});
    Ctl<TEdit>("edtSafraCodBarraTT")->SetText(QString());
    Q_Grid->Close();
  } else if (NoGrupo(QStringLiteral("CAB, COB"), m)) {
    // The payment form is deliberately absent from this list: the 01 written above must stay for
    // slips too, so kTransferenciaColunas cannot be used in its place.
    Limpa({"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED"});
    limpa(kTributoColunas, std::size(kTributoColunas));
    limpa(kBoletoColunas, std::size(kBoletoColunas));
    Limpa({"FINALIDADE_DOC", "ID_TIPO_CODBAR"});
    Ctl<TLabel>("LblBancoFornSafra")->SetCaption(QString());
    Ctl<TLabel>("LblTipoCodigoBarraSafra")->SetCaption(QString());
  } else {
    return;
  }
  V_ModalidadePagamento = m;
}

// Decides anew each time whether the value can be edited, from the closed entry note and the code
// on the old Bradesco page. It has to be called again after a change of code or page.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaValor() {
  // The value edit sits above the bank pages: neither the page lock nor a sub-page reaches it.
  const bool fechada = F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->v_nota_entrada_fechado;
  // With the page control hidden its active page does not count, and then only the closed note can
  // lock the value.
  TTabSheet* pagina = PageControl1->Visible() ? PageControl1->ActivePage() : nullptr;
  const bool bradescoAntigo = pagina && pagina->Name() == QLatin1String("TabBradesco");
  // On the old Bradesco page codes 02, 07 and 31 lock the value; the same codes on another bank's
  // page do not.
  const bool fixo = bradescoAntigo && MainTable && MainTable->Active() && NoGrupo(QStringLiteral("02, 07, 31"), Codigo());
  HabilitaEdicaoControle(DBEdit1, !fechada && !fixo);
}

// Shows the sub-page for a code. With mudou true the user has just chosen it and the code is
// written to the row; with false a stored row is being opened and the code is only read.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraSubpaginaBradesco(const QString& codigo, bool mudou) {
  // Entry code, sub-page, its caption, balance time shown (the value edit follows AjustaValor).
  const struct {
    const char* codigo;
    const char* sub;
    const char* legenda;
    int hora;  // 1 shown, 0 hidden, -1 untouched
  } kSubs[] = {{"01", "TabSheet_cc", "Crédito em Conta Corrente", 0},
               {"02", "TabSheet_ChequeOp", nullptr, -1},
               {"03", "TabSheet_doc", "DOC - Documento de Ordem de Crédito", 0},
               {"05", "TabSheet_cc", "Crédito em Conta Corrente Real Time", 1},
               {"07", "TabSheet_doc", "TED CIP", 1},
               {"08", "TabSheet_doc", "TED STR", 1},
               {"31", "TabSheet_terceiro", nullptr, -1},
               {"30", "TabDDA", "Rastreamento de Titulos (DDA)", -1}};
  const auto* s = std::find_if(std::begin(kSubs), std::end(kSubs), [&](const auto& x) { return codigo == QLatin1String(x.codigo); });
  // An unknown or empty code leaves both the row and the sub-page now showing as they were.
  if (s == std::end(kSubs)) return;
  // On opening a stored DDA row is left to the page configuration.
  if (!mudou && codigo == QLatin1String("30")) return;
  // Precedes AjustaValor, which tests the current code to decide whether the value edit is locked.
  if (mudou) Escreve("MODALIDADE_PAGAMENTO", codigo);
  AjustaValor();
  TPageControl* pc = Ctl<TPageControl>("PageControl2");
  pc->SetVisible(true);
  TabsSo("PageControl2", s->sub);
  pc->SetActivePage(Sub(s->sub));
  // Several codes share a sheet, 01 and 05 the account sheet and 03, 07 and 08 the DOC sheet, so
  // the caption has to be set again on each call.
  if (s->legenda) Sub(s->sub)->SetCaption(QString::fromUtf8(s->legenda));
  const bool doc = QLatin1String(s->sub) == QLatin1String("TabSheet_doc");
  // The time controls of both sheets are switched together, so neither keeps a state from the code
  // shown before. At -1, for 02, 30 and 31, they stay as they are.
  if (s->hora >= 0) {
    Vis("lblHoraSaldoCC", s->hora == 1);
    Vis("edtHoraSaldoCC", s->hora == 1);
    Vis("lblHoraSaldoDOC", s->hora == 1);
    Vis("AdrockDBDateTimeEdit4", s->hora == 1);
  }
  if (codigo == QLatin1String("01")) {
    Ctl<TDBEdit>("edtInstrucaoBradesco")->SetText(QString());
    Vis("rgTipoDocumentoBradesco", true);
    if (Inserindo()) Escreve("TIPO_DOCUMENTO", QStringLiteral("05"));
  } else if (codigo == QLatin1String("05")) {
    Vis("rgTipoDocumentoBradesco", false);
  } else if (doc) {
    Hab("AdrockRadioGroup2", true);
    // Runs the group's click handler by hand, since opening the sub-page is not itself a click and
    // what depends on the choice would not be brought up to date.
    AdrockRadioGroup2Click();
    Hab("AdrockRadioGroup3", true);
    Hab("AdrockRadioGroup4", true);
    if (mudou && codigo == QLatin1String("07") && Inserindo()) Escreve("CAMPO_LIVRE", QStringLiteral("C"));
  } else if (codigo == QLatin1String("30")) {
    TField* b = Campo("CODIGO_BANCO_FORNECEDOR");
    // The panel shows only for a bank that is filled in and is not 237.
    Vis("Panel14", !Vazio(b) && Numero("CODIGO_BANCO_FORNECEDOR") != 237);
  } else if (codigo == QLatin1String("31") && Numero("CODIGO_BANCO_FORNECEDOR") > 0) {
    // Runs the bank edit's exit handler as if the user had left the field; skipped without a bank,
    // when there is nothing to look up.
    SaidaDe("edBanco");
  }
}

// HSBC counterpart of MostraSubpaginaBradesco, with the same meaning of mudou. The sheet, its
// caption and its locks are set in both cases; the account type, purpose and bank defaults are
// written only after a change.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraSubpaginaHSBC(const QString& codigo, bool mudou) {
  // Code, sheet, caption on change and on opening, purpose, agency, account editable, INSS shown.
  const struct {
    const char* codigo;
    int folha;
    const char* legenda;
    const char* abertura;
    // These flags take effect on sheet 1 only; for 30 and 31, which use sheet 2, they are not
    // read.
    bool finalidade, agencia, conta, inss;
  } kFolhas[] = {
      {"01", 1, "Crédito em Conta Corrente", nullptr, true, true, true, false},
      {"02", 1, "Crédito Administrativo", nullptr, true, true, false, false},
      {"03", 1, "DOC - Documento de Ordem de Crédito", nullptr, true, true, true, false},
      {"05", 1, "Crédito em Conta Poupança", nullptr, true, false, true, false},
      {"07", 1, "Emissão de Cheque Salário", nullptr, true, false, false, false},
      {"34", 1, "Arrecadação de Tributos Federeais", nullptr, false, false, false, true},
      {"30", 2, "Liquidação de Títulos em Carteira de Cobrança no HSBC", nullptr, true, true, true, false},
      {"31", 2, "Liquidação de Títulos em Carteira de Cobrança em outros Bancos",
       "Liquidação de Títulos em Carteira em outros Bancos", true, true, true, false},
  };
  const auto* f = std::find_if(std::begin(kFolhas), std::end(kFolhas), [&](const auto& x) { return codigo == QLatin1String(x.codigo); });
  if (f == std::end(kFolhas)) return;
  if (mudou) Escreve("MODALIDADE_PAGAMENTO", codigo);
  TPageControl* pc = Ctl<TPageControl>("pgcHSBC");
  pc->SetVisible(true);
  const char* folha = f->folha == 1 ? "TabSheet1HSBC" : "TabSheet2HSBC";
  TabsSo("pgcHSBC", folha);
  pc->SetActivePage(Sub(folha));
  // Only code 31 has a separate opening caption; the others use the same text in both cases.
  Sub(folha)->SetCaption(QString::fromUtf8(!mudou && f->abertura ? f->abertura : f->legenda));
  const auto edita = [&](const char* nome, bool v) {
    auto* e = Ctl<TWinControl>(nome);
    // The control may be an edit or a radio group, and read-only is set through whichever type
    // matches. The colour is set for both, so a locked field also looks locked.
    if (auto* d = dynamic_cast<TDBEdit*>(e)) d->SetReadOnly(!v);
    if (auto* g = dynamic_cast<TDBRadioGroup*>(e)) g->SetReadOnly(!v);
    e->SetColor(v ? clWindow : clMenu);
  };
  // The bank of the sheet: 399 when there is none (the paying bank's exit leaves 0 for no
  // proposal), then that edit's own exit names it.
  const auto banco399 = [&](const char* edit) {
    TField* b = Campo("CODIGO_BANCO_FORNECEDOR");
    // The bank is written before the exit handler runs, so that the handler already finds 399 in
    // the row. A bank other than 0 is kept.
    if (Numero("CODIGO_BANCO_FORNECEDOR") == 0) b->SetAsInteger(399);
    SaidaDe(edit);
  };
  if (f->folha == 1) {
    edita("AdrockDBRadioGroup12", f->finalidade);
    edita("TabSheet1HSBC_AG", f->agencia);
    edita("TabSheet1HSBC_DAG", f->agencia);
    edita("TabSheet1HSBC_CC", f->conta);
    edita("TabSheet1HSBC_DCC", f->conta);
    Vis("pnlCodPagInssHSBC", f->inss);
  }
  if (!mudou) {
    // A stored slip row shows its bank's name and type as soon as it opens.
    if (f->folha == 2 && Numero("CODIGO_BANCO_FORNECEDOR") > 0) SaidaDe("dbeCodBancoFornHSBC2");
    return;
  }
  const QString c = codigo;
  if (c == QLatin1String("01")) {
    // Account type 1 is only a default for a new row here, while code 05 writes type 2 on a stored
    // row as well.
    if (Inserindo()) Escreve("TIPO_CONTA", QStringLiteral("1"));
    banco399("dbeCodBancoFornHSBC");
  } else if (c == QLatin1String("02") || c == QLatin1String("07")) {
    banco399("dbeCodBancoFornHSBC");
  } else if (c == QLatin1String("05")) {
    Escreve("TIPO_CONTA", QStringLiteral("2"));
    banco399("dbeCodBancoFornHSBC");
  } else if (c == QLatin1String("34")) {
    Escreve("FINALIDADE_DOC", QStringLiteral("95"));
    banco399("dbeCodBancoFornHSBC");
  } else if (c == QLatin1String("30")) {
    Escreve("TIPO_CONTA", QStringLiteral("1"));
    Escreve("FINALIDADE_DOC", QStringLiteral("1"));
    banco399("dbeCodBancoFornHSBC2");
  } else if (c == QLatin1String("31")) {
    // Code 31 is for slips of other banks, so the 399 that an earlier choice such as 30 filled in
    // is removed and the user has to enter the bank.
    if (Numero("CODIGO_BANCO_FORNECEDOR") == 399) Limpa({"CODIGO_BANCO_FORNECEDOR"});
    Escreve("TIPO_CONTA", QStringLiteral("1"));
    Escreve("FINALIDADE_DOC", QStringLiteral("1"));
  }
  // On sheet 1 only code 34 shows the INSS panel, so the other codes drop its parameter instead of
  // keeping a value the user cannot see. Codes 30 and 31 leave it as it is.
  if (f->folha == 1 && c != QLatin1String("34")) Limpa({"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
}
