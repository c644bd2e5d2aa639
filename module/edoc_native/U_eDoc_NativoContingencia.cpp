// The in-process manager's emission mode as the mode box shows it, the FS-DA permission,
// the EPEC control (the timer and the strip of NF-e left in EPEC without authorisation) and
// the server date and coupon company read over the point-of-sale connection.
#include "module/edoc_native/U_eDoc_Nativo.h"

#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

// The point-of-sale connection the suite's host names; this module never opens it.
const QString kConexaoPDV = QStringLiteral("DBXConnection");

// The %s is a plain mark that TrataIndicadoresContingencia replaces with the count; no format
// function reads it.
const QString kTextoPendentes = QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)");

// Runs a query and returns the first column of its first row, or Null without rows. The parameter
// is bound only when a name is given, so a query without parameters needs just the first two
// arguments.
Variant Primeiro(const QString& banco, const QString& sql, const char* param = nullptr, const Variant& valor = Variant()) {
  TQuery q;
  q.SetDatabaseName(banco);
  q.SQL().SetText(sql);
  if (param) q.ParamByName(QString::fromLatin1(param)).SetValue(valor);
  q.Open();
  return q.IsEmpty() ? Null() : q.Fields()[0]->Value();
}

// Reads 0 for a missing, closed or empty query, an unknown column and a null alike, so callers
// can't tell "not set" from a stored 0.
int Inteiro(const TQuery* q, const char* campo) {
  if (!q || !q->Active() || q->IsEmpty()) return 0;
  const TField* f = q->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

}  // namespace

// The mode follows from the exact text of the box, not its index: "EPEC" gives code 4, and any
// text outside the table gives code 1, Normal.
TFormaEmissao TF_eDoc_Nativo::obterFormaEmissao() const {
  const QString texto = comboModo->Text();
  const struct { const char* texto; short codigo; } modos[] = {{"FS-DA", 5}, {"SVC-AN", 6}, {"SVC-RS", 7}, {"EPEC", 4}};
  for (const auto& m : modos)
    if (texto == QLatin1String(m.texto)) return {m.codigo, QString::fromLatin1(m.texto), QString()};
  return {1, QStringLiteral("Normal"), QString()};
}

QString TF_eDoc_Nativo::motivoContingencia() const { return ComboBoxMotivoContingencia->Text(); }

bool TF_eDoc_Nativo::permiteContingenciaFSDA(double codigo_empresa) {
  // A null column counts as permitted through the nvl, but a company without a parameter row is
  // refused.
  const Variant v = Primeiro(QStringLiteral("Data_Base"),
                             QStringLiteral(" SELECT nvl(permite_contigencia_FSDA,1) permite_contigencia_FSDA \n"
                                            "   FROM tavro_ven.parametros where codigo_empresa = :codigo_empresa "),
                             "codigo_empresa", Variant(codigo_empresa));
  return !VarIsNull(v) && v.AsInteger() == 1;
}

void TF_eDoc_Nativo::abreParametrosSeFechados() {
  if (!Q_Parametros->Active()) abreParametros();
}

void TF_eDoc_Nativo::HabilitarControleContingenciaEPEC(bool Habilitar) {
  abreParametrosSeFechados();
  if (Inteiro(Q_Parametros, "ATIVA_CONTROLE_EPEC") == 1) {
    const int intervalo = Inteiro(Q_Parametros, "CONTROLE_EPEC_INTERVALO");
    // A zero or missing interval stops the timer, warns and aborts, so the caller's next steps
    // don't run.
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

void TF_eDoc_Nativo::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao) {
  abreParametrosSeFechados();
  // Outside Normal mode, or with the control off, the method leaves before the strip is touched,
  // so it keeps its last text and visibility.
  if (Forma_Emissao.codigo != 1 || Inteiro(Q_Parametros, "ATIVA_CONTROLE_EPEC") != 1) return;
  int qtd = 0;
  // The strip follows the count, also when counting fails; the error then goes on.
  struct Mostra {
    // The struct holds a reference to qtd, so qtd must be declared before it. Its destructor runs
    // on leaving the method and sees the final count; when the query raises, qtd is still 0 and
    // the strip is hidden.
    TF_eDoc_Nativo* f;
    const int& qtd;
    ~Mostra() {
      f->lblTextoDocumentosPendentes->SetCaption(QString(kTextoPendentes).replace(QStringLiteral("%s"), QString::number(qtd)));
      f->pnlAlerta->SetVisible(qtd > 0);
      f->pnlAlerta->SetEnabled(qtd > 0);
    }
  } mostra{this, qtd};
  // Characters 21 and 22 of the access key are the document model, and 55 is the NF-e. Only those
  // issued in mode 4, which obterFormaEmissao gives for EPEC, and still in situation P are
  // counted, for the company of the open parameters.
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

// Each tick counts again with the mode the box shows at that moment.
void TF_eDoc_Nativo::TimerStandByTimer(TObject*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

TDateTime TF_eDoc_Nativo::ServerDate() {
  return Primeiro(kConexaoPDV, QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).AsDateTime();
}

TDateTime TF_eDoc_Nativo::fDataServidor() {
  // Whatever the database reports is replaced by one fixed message, so callers of this method
  // don't see the original cause.
  try {
    return ServerDate();
  } catch (const std::exception&) {
    throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
  }
}

double TF_eDoc_Nativo::empresaCupom(double IdCupom) {
  const Variant v = Primeiro(kConexaoPDV, QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
                             "ID_CUPOM", Variant(IdCupom));
  // A coupon that isn't found, or has no company, gives 0 instead of raising.
  return VarIsNull(v) ? 0 : v.AsFloat();
}
