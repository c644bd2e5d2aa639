// The in-process manager's emission mode as the mode box shows it, the FS-DA permission,
// the EPEC control (the timer and the strip of NF-e left in EPEC without authorisation) and
// the server date and coupon company read over the point-of-sale connection.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <memory>

#include "module/edoc_control/U_eDocContingenciaEPEC.h"

#include "module/framework/U_Global_Library.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

#include <QComboBox>
#include "module/edoc_control/U_ValorConsulta.h"

namespace {

// The point-of-sale connection the host provides; this module never opens it.
const QString& kConexaoPDV = kConexaoPontoVenda;

// Appended after the entry's name, so lookups by the beginning of the text still find it: "FS-DA
// (Desabilitado)" starts with "FS-DA".
const QString kSufixoDesabilitado = QStringLiteral(" (Desabilitado)");
const QString kProblemasModo =
    QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!") + sLineBreak;

// The box's entry whose text begins with `nome`; -1 when there is none.
int EntradaPorNome(const TComboBox* combo, const QString& nome) {
  // The comparison is case-sensitive and the first match wins, so a name that begins another
  // entry's name could pick the wrong one if it came earlier.
  for (int i = 0; i < combo->Items()->Count(); ++i)
    if (combo->Items()->Strings(i).startsWith(nome)) return i;
  return -1;
}

// Only the CT-e list holds FS-DA, as its second entry (marked or not).
bool EntradaFSDA(const TComboBox* combo, int indice) {
  // Position and name must both match; an FS-DA text at another index does not count.
  return indice == 1 && indice < combo->Items()->Count() && combo->Items()->Strings(indice).startsWith(QLatin1String("FS-DA"));
}

// The platform's exceptions carry their text as a QString; any other standard exception is read as
// UTF-8.
QString ExceptionMessage(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// Only a to z change, by the fixed distance of 32: "Normal" becomes "NORMAL". Accented letters
// stay as they are, so the names compared with the result must be plain ASCII.
QString MaiusculasAscii(QString s) {
  for (QChar& c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

const QString kTextoPendentes = QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)");

// Without `param` the query runs with no bindings and `valor` is ignored.
Variant Primeiro(const QString& banco, const QString& sql, const char* param = nullptr, const Variant& valor = Variant()) {
  using edoc::consulta::Ausente;
  if (!param) return edoc::consulta::PrimeiroValor(banco, sql, {}, Ausente::Recusa);
  return edoc::consulta::PrimeiroValor(banco, sql, {{param, valor}}, Ausente::Recusa);
}

// Zero stands for a missing, closed or empty query, an absent column and a null alike, so callers
// read an unset parameter as switched off or not configured.
int Inteiro(const TQuery* q, const char* campo) {
  if (!q || !q->Active() || q->IsEmpty()) return 0;
  const TField* f = q->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

}  // namespace

// Compares the box's whole text, unlike the CT-e version, which goes by the beginning. Whatever is
// not in the table, an empty text included, gives code 1, Normal.
TFormaEmissao TF_eDoc_Nativo::obterFormaEmissao() const {
  const QString texto = comboModo->Text();
  const struct { const char* texto; short codigo; } modos[] = {{"FS-DA", 5}, {"SVC-AN", 6}, {"SVC-RS", 7}, {"EPEC", 4}};
  for (const auto& m : modos)
    if (texto == QLatin1String(m.texto)) return {m.codigo, QString::fromLatin1(m.texto), QString()};
  return {1, QStringLiteral("Normal"), QString()};
}

QString TF_eDoc_Nativo::motivoContingencia() const { return ComboBoxMotivoContingencia->Text(); }

// The nvl makes an empty column count as 1, permitted. A company with no parameter row yields Null
// instead and is refused.
bool TF_eDoc_Nativo::permiteContingenciaFSDA(double codigo_empresa) {
  const Variant v = Primeiro(QStringLiteral("Data_Base"),
                             QStringLiteral(" SELECT nvl(permite_contigencia_FSDA,1) permite_contigencia_FSDA \n"
                                            "   FROM tavro_ven.parametros where codigo_empresa = :codigo_empresa "),
                             "codigo_empresa", Variant(codigo_empresa));
  return !VarIsNull(v) && v.AsInteger() == 1;
}

// A query already open is left alone, so parameters changed since it was opened are not seen here.
void TF_eDoc_Nativo::abreParametrosSeFechados() {
  if (!Q_Parametros->Active()) abreParametros();
}

// `Habilitar` is a request: the timer starts only if the company's parameters also switch the
// control on. With the control off, a call with true still stops the timer.
void TF_eDoc_Nativo::HabilitarControleContingenciaEPEC(bool Habilitar) {
  abreParametrosSeFechados();
  if (Inteiro(Q_Parametros, "ATIVA_CONTROLE_EPEC") == 1) {
    const int intervalo = Inteiro(Q_Parametros, "CONTROLE_EPEC_INTERVALO");
    // A null or absent interval arrives here as zero too. The timer is stopped before the message,
    // and Abort ends the caller as well; on the way from alterarModoFacade the NF-e mode has
    // already been changed by then.
    if (intervalo == 0) {
      TimerStandBy->SetEnabled(false);
      MessageDlg(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. "
                                "Por favor Verique!"),
                 mtWarning, mbOK);
      Abort();
    }
    // The parameter is in minutes and the timer in milliseconds: 5 gives 300000.
    TimerStandBy->SetInterval(intervalo * 60000);
  } else {
    Habilitar = false;
  }
  TimerStandBy->SetEnabled(Habilitar);
}

// Counts only in Normal mode with the EPEC control on. In the other cases it returns before the
// guard exists, so the strip keeps whatever it last showed.
void TF_eDoc_Nativo::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao) {
  abreParametrosSeFechados();
  if (Forma_Emissao.codigo != 1 || Inteiro(Q_Parametros, "ATIVA_CONTROLE_EPEC") != 1) return;
  int qtd = 0;
  // The strip follows the count, also when counting fails; the error then goes on.
  struct Mostra {
    TF_eDoc_Nativo* f;
    // A reference, so the destructor sees the count assigned after the guard was built; a copy
    // would show 0 each time.
    const int& qtd;
    ~Mostra() {
      f->lblTextoDocumentosPendentes->SetCaption(QString(kTextoPendentes).replace(QStringLiteral("%s"), QString::number(qtd)));
      f->pnlAlerta->SetVisible(qtd > 0);
      f->pnlAlerta->SetEnabled(qtd > 0);
    }
  } mostra{this, qtd};
  // Characters 21 and 22 of the access key hold the document model, and 55 is the NF-e, which
  // keeps NFC-e out of the count. Form 4 is the code obterFormaEmissao gives to EPEC. The company
  // is the one of the open parameter row.
  const Variant n = Primeiro(QStringLiteral("Data_Base"),
                             QStringLiteral("select count(1) qtd\n"
                                            "  from tavro_nfe.nota_fiscal nf\n"
                                            " where substr(nf.chave_acesso,21,2) = '55'\n"
                                            "   and nf.chave_acesso is not null\n"
                                            "   and nf.situacao      = 'P'\n"
                                            "   and nf.forma_emissao = '4'\n"
                                            "   and nf.codigo_empresa = :codigo_empresa"),
                             "codigo_empresa", Q_Parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  qtd = VarIsNull(n) ? 0 : n.AsInteger();
}

// The mode is read again at each tick, so moving the box to a contingency mode stops the counting
// without touching the timer.
void TF_eDoc_Nativo::TimerStandByTimer(TObject*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

TDateTime TF_eDoc_Nativo::ServerDate() {
  return Primeiro(kConexaoPDV, QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).AsDateTime();
}

// Callers get one fixed message whatever went wrong; the cause is not passed on. Use ServerDate
// where the original error matters.
TDateTime TF_eDoc_Nativo::fDataServidor() {
  try {
    return ServerDate();
  } catch (const std::exception&) {
    throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
  }
}

// Zero means either no such coupon or a coupon without a company; the caller cannot tell them
// apart.
double TF_eDoc_Nativo::empresaCupom(double IdCupom) {
  const Variant v = Primeiro(kConexaoPDV, QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
                             "ID_CUPOM", Variant(IdCupom));
  return VarIsNull(v) ? 0 : v.AsFloat();
}

// ------------------------------------------------------------------------------- the mode box

bool TF_eDoc_Nativo::itemModoDesabilitado(int indice) const {
  // The disabled mark is kept in the Qt item's user data, not read from the text. An index outside
  // the list, such as -1 with nothing selected, counts as not disabled.
  const auto* c = qobject_cast<const QComboBox*>(comboModo->Widget());
  return c && indice >= 0 && indice < c->count() && c->itemData(indice, Qt::UserRole).toInt() == 1;
}

// Works one way: with `desabilitar` false it returns, and no step here takes a mark off. The
// permission must have been read first, since before that a false vPermiteContigenciaFSDA does not
// yet mean refusal.
void TF_eDoc_Nativo::desabilitaItemModo(TComboBox* combo, int indice, bool desabilitar) {
  if (!combo || !vPermissaoFSDALida || vPermiteContigenciaFSDA || indice < 0 || indice >= combo->Items()->Count() ||
      !desabilitar)
    return;
  auto* c = qobject_cast<QComboBox*>(combo->Widget());
  // An entry already marked is left alone; a second pass would append the suffix again.
  if (!c || c->itemData(indice, Qt::UserRole).toInt() == 1) return;
  // Tag is the index comboModoChange goes back to. If the entry being disabled is the current one,
  // it must not remain the place to return to, so Tag becomes -1, no entry.
  if (combo->ItemIndex() == indice) combo->SetTag(-1);
  combo->Items()->SetStrings(indice, combo->Items()->Strings(indice) + kSufixoDesabilitado);
  c->setItemData(indice, 1, Qt::UserRole);
}

// Gives the background and then the text colour. Without the permission FS-DA is grey by its name
// and position, even before desabilitaItemModo has marked it.
std::pair<TColor, TColor> TF_eDoc_Nativo::comboModoDrawItem(int indice, bool selecionado) const {
  if (vPermiteContigenciaFSDA) return {selecionado ? clHighlight : clWindow, selecionado ? clHighlightText : clWindowText};
  if (EntradaFSDA(comboModo, indice)) return {selecionado ? clWhite : clWindow, RGB(128, 128, 128)};
  return {selecionado ? clHighlight : clWindow, selecionado ? clWhite : clBlack};
}

// The drawn box's look reaches the list through the entries' text colours.
void TF_eDoc_Nativo::pintaModos() {
  auto* c = qobject_cast<QComboBox*>(comboModo->Widget());
  if (!c) return;
  // Grey applies to the owner-drawn style alone. The other entries receive an empty value, which
  // also clears a colour set by an earlier call.
  const bool desenhada = comboModo->Style() == csOwnerDrawFixed;
  for (int i = 0; i < c->count(); ++i) {
    const TColor texto = comboModoDrawItem(i, false).second;
    c->setItemData(i, desenhada && texto == RGB(128, 128, 128) ? QVariant(QColor(128, 128, 128)) : QVariant(),
                   Qt::ForegroundRole);
  }
}

// Tag remembers the last accepted entry. With Tag 0, picking a marked entry 1 puts the box back on
// 0, while picking entry 2 is accepted and makes Tag 2.
void TF_eDoc_Nativo::comboModoChange(TObject*) {
  if (vPermiteContigenciaFSDA) return;
  const int i = comboModo->ItemIndex();
  if (itemModoDesabilitado(i)) comboModo->SetItemIndex(comboModo->Tag());
  else comboModo->SetTag(i);
}

void TF_eDoc_Nativo::comboModoSelect(TObject* Sender) {
  // The refused FS-DA entry goes straight to the close-up, whose warning says why.
  if (vPermiteContigenciaFSDA || !EntradaFSDA(comboModo, comboModo->ItemIndex())) comboModoChange(Sender);
  // Runs after the change handler, so the question it asks concerns the entry that survived it.
  comboModoCloseUp(Sender);
}

// The FS-DA refusal comes first, then the confirmation; a No rebuilds the box from the component's
// mode. The question is asked even when the same entry was picked again, as nothing compares it
// with the old one.
void TF_eDoc_Nativo::comboModoCloseUp(TObject*) {
  if (!vPermiteContigenciaFSDA && EntradaFSDA(comboModo, comboModo->ItemIndex())) {
    // The box returns to its first entry before the warning, and Abort leaves without calling
    // alterarModoFacade, so the component's mode is not touched here.
    comboModo->SetItemIndex(0);
    MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), mtWarning, mbOK);
    Abort();
  }
  if (MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mtConfirmation, mbYesNo) == mrYes) {
    alterarModoFacade();
    return;
  }
  // No: the box shows the mode the component keeps, so the send stamps the mode it sends in.
  int i = -1;
  if (abaMDFeAtiva()) {
    // This list goes by position: Normal is entry 0 and any other mode is entry 1.
    i = spdMDFe->ModoOperacao == vendor::TModoOperacaoMDFe::moNormal ? 0 : 1;
  } else if (abaCTeAtiva()) {
    // Indexed by the numeric value of the component's mode, so the names must stay in the order of
    // TModoOperacaoCTe and cover its values. The NF-e table below follows the same rule with its
    // own type.
    static const char* const nomes[] = {"Normal", "FS-DA", "SVC-RS", "SVC-SP", "EPEC", "NFF"};
    i = EntradaPorNome(comboModo, QString::fromLatin1(nomes[int(spdCTe->ModoOperacao)]));
  } else {
    static const char* const nomes[] = {"Normal", "SVC-AN", "SVC-RS", "EPEC"};
    i = EntradaPorNome(comboModo, QString::fromLatin1(nomes[int(spdNFe->ModoOperacao)]));
  }
  // If the list has no entry for the mode, the index is -1 and the box shows no selection. Tag
  // gets the same value, so a later refused pick returns here.
  comboModo->SetItemIndex(i);
  comboModo->SetTag(i);
}

// The page must be active and its tab visible; an active page with a hidden tab does not count.
bool TF_eDoc_Nativo::abaMDFeAtiva() const { return PageControl1->ActivePage() == TabSheetMDFe && TabSheetMDFe->TabVisible(); }

// Goes by position, not text. The description is upper case without an accent because
// alterarModoMDFe compares it with exactly "CONTINGENCIA".
TFormaEmissao TF_eDoc_Nativo::obterFormaEmissaoMDFe() const {
  if (comboModo->ItemIndex() == 1) return {2, QStringLiteral("CONTINGENCIA"), QString()};
  return {1, QStringLiteral("NORMAL"), QString()};
}

namespace {
// The reason box is shown or hidden before the message, so it is already on screen when the
// message asks for the reason.
void AnunciarModo(TF_eDoc_Nativo& f, bool contingencia, const QString& descricao) {
  f.GroupBoxMotivoContingencia->SetVisible(contingencia);
  if (contingencia)
    MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + descricao + sLineBreak +
                   QStringLiteral("Informe o Motivo da Contingência."),
               mtInformation, mbOK);
  else
    MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), mtInformation, mbOK);
}
}  // namespace

TFormaEmissao TF_eDoc_Nativo::obterFormaEmissaoCTe() const {
  // By the entry's name, so the FS-DA entry reads as FS-DA also when it is marked disabled.
  static const struct {
    const char* nome;
    // These codes are not those of the NF-e: EPEC is 2 here and 4 in obterFormaEmissao, while
    // SVC-RS is 7 in both. Do not swap one table for the other.
    short codigo;
  } modos[] = {{"FS-DA", 5}, {"SVC-RS", 7}, {"SVC-SP", 8}, {"EPEC", 2}, {"NFF", 3}};
  // With nothing selected the text is empty, matches no name and falls through to Normal.
  const QString texto = comboModo->ItemIndex() >= 0 ? comboModo->Items()->Strings(comboModo->ItemIndex()) : QString();
  for (const auto& m : modos)
    if (texto.startsWith(QString::fromLatin1(m.nome))) return {m.codigo, QString::fromLatin1(m.nome), QString()};
  return {1, QStringLiteral("Normal"), QString()};
}

// Takes the description from obterFormaEmissaoCTe. A name outside the branches changes nothing,
// and the announcement follows the mode the component really holds.
void TF_eDoc_Nativo::alterarModoCTe(const QString& descricao) {
  try {
    using M = vendor::TModoOperacaoCTe;
    const QString d = MaiusculasAscii(descricao);
    if (d == QLatin1String("NORMAL")) {
      spdCTe->ModoOperacao = M::moNormal;
      // Going back to Normal clears the chosen reason; the contingency branches keep it.
      ComboBoxMotivoContingencia->SetItemIndex(-1);
    } else if (d == QLatin1String("FS-DA")) {
      spdCTe->ModoOperacao = M::moFSDA;
    } else if (d == QLatin1String("SVC-SP")) {
      spdCTe->ModoOperacao = M::moSVCSP;
    } else if (d == QLatin1String("SVC-RS")) {
      spdCTe->ModoOperacao = M::moSVCRS;
    } else if (d == QLatin1String("EPEC")) {
      spdCTe->ModoOperacao = M::moEPEC;
    } else if (d == QLatin1String("NFF")) {
      spdCTe->ModoOperacao = M::moNFF;
    }
    AnunciarModo(*this, spdCTe->ModoOperacao != M::moNormal, descricao);
  } catch (const EAbort&) {
    // An Abort passes through silently; caught below, it would be shown as a failed mode change.
    throw;
  } catch (const std::exception& e) {
    MessageDlg(kProblemasModo + ExceptionMessage(e), mtError, mbOK);
  }
}

// The active tab decides whose mode changes, with NF-e as the fallback. The EPEC timer belongs to
// the NF-e path alone.
void TF_eDoc_Nativo::alterarModoFacade() {
  if (abaCTeAtiva()) {
    alterarModoCTe(obterFormaEmissaoCTe().descricao);
    return;
  }
  if (abaMDFeAtiva()) {
    alterarModoMDFe(obterFormaEmissaoMDFe().descricao);
    return;
  }
  alterarModoNFe(obterFormaEmissao().descricao);
  // Also reached when the change failed with an ordinary error, since alterarModoNFe shows it
  // instead of raising it.
  HabilitarControleContingenciaEPEC(true);
}


void TF_eDoc_Nativo::alterarModoNFe(const QString& descricao) {
  try {
    using M = vendor::TModoOperacaoNFe;
    const QString d = MaiusculasAscii(descricao);
    if (d == QLatin1String("NORMAL")) {
      spdNFe->ModoOperacao = M::moNormal;
      ComboBoxMotivoContingencia->SetItemIndex(-1);
    } else if (d == QLatin1String("EPEC")) {
      spdNFe->ModoOperacao = M::moEPEC;
    } else if (d == QLatin1String("SVC-AN")) {
      spdNFe->ModoOperacao = M::moSVCAN;
    } else if (d == QLatin1String("SVC-RS")) {
      spdNFe->ModoOperacao = M::moSVCRS;
    }
    AnunciarModo(*this, spdNFe->ModoOperacao != M::moNormal, descricao);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(kProblemasModo + ExceptionMessage(e), mtError, mbOK);
  }
}

// Expects the two descriptions obterFormaEmissaoMDFe produces; any other leaves the component's
// mode as it is.
void TF_eDoc_Nativo::alterarModoMDFe(const QString& descricao) {
  try {
    using M = vendor::TModoOperacaoMDFe;
    const QString d = MaiusculasAscii(descricao);
    if (d == QLatin1String("NORMAL")) {
      spdMDFe->ModoOperacao = M::moNormal;
      ComboBoxMotivoContingencia->SetItemIndex(-1);
    } else if (d == QLatin1String("CONTINGENCIA")) {
      spdMDFe->ModoOperacao = M::moContingencia;
    }
    AnunciarModo(*this, spdMDFe->ModoOperacao != M::moNormal, descricao);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(kProblemasModo + ExceptionMessage(e), mtError, mbOK);
  }
}

// Requires the NF-e reading of the mode box to be Normal, because the dialog transmits the pending
// documents from that mode; otherwise it warns and aborts.
void TF_eDoc_Nativo::btnContingenciaClick(TObject*) {
  if (MaiusculasAscii(obterFormaEmissao().descricao) != QLatin1String("NORMAL")) {
    MessageDlg(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique"),
               mtWarning, mbOK);
    Abort();
  }
  auto dialogo = std::make_unique<TF_eDocContingenciaEPEC>(this);
  // The dialog needs its route and company before it is shown.
  dialogo->definirGerenciador(TRotaEdoc::Componentes, empresaGerenciador());
  dialogo->ShowModal();
}

// A company fixed on the form wins; otherwise the current document's is used. Zero means neither
// was available.
int TF_eDoc_Nativo::empresaGerenciador() const {
  if (vCodigoEmpresa > 0) return vCodigoEmpresa;
  const TQuery* doc = queryDocumentoAtual();
  return doc && !doc->IsEmpty() ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0;
}

// Drops the text up to and including the first delimiter: with ";" as delimiter, "OK; EPEC" is
// logged as "EPEC". Without a delimiter the whole answer is logged.
void TF_eDoc_Nativo::validarModo(const QString& retorno) {
  QString resto = retorno;
  const int p = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
  if (p >= 0) resto.remove(0, p + delimitador.size());
  exibirLog(resto.trimmed(), clBlack);
}

// The block commits by itself, so the new form stays recorded even if the caller fails afterwards.
// Errors come out with a fixed prefix before the database's message.
void TF_eDoc_Nativo::setarFormaEmissao(double id_nota, int forma_emissao, const QString& justificativa) {
  try {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral(" begin \n"
                                   "   tavro_nfe.pkg_nota_fiscal.setarformaemissao(:p_id_nota, \n"
                                   ":p_forma_emissao, \n"
                                   ":p_justificativa); \n"
                                   "   commit; \n"
                                   " end; "));
    // The id is cut to an int, so it must be a whole number within that range.
    q.ParamByName(QStringLiteral("p_id_nota")).SetValue(Variant(int(id_nota)));
    q.ParamByName(QStringLiteral("p_forma_emissao")).SetValue(Variant(forma_emissao));
    q.ParamByName(QStringLiteral("p_justificativa")).SetValue(Variant(justificativa));
    q.ExecSQL();
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! ") + ExceptionMessage(e));
  }
}
