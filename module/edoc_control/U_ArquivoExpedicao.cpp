// The customers' shipping files of a selection, queued by e-mail to their billing addresses.
#include "module/edoc_control/U_ArquivoExpedicao.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

#include "module/edoc_control/U_EmailTransportadora.h"
#include "module/edoc_control/U_PassosRomaneio.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using namespace edoclayout;

namespace edocexpedicao {

namespace {

// DISTINCT keeps an address stored twice for the entity from getting the same file twice, as
// GerarArquivoExpedicao queues one message per row.
const QString kEmails = QStringLiteral(
    "SELECT DISTINCT E.EMAIL\n"
    "  FROM TAVRO_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE\n"
    "   AND E.TIPO_MAIL = 'FA'\n"
    "   AND E.EMAIL IS NOT NULL\n"
    " ORDER BY E.EMAIL");

// The catalogue's field, when it is a column of the shipping data: its name as stored.
const QString kCampoCatalogo = QStringLiteral(
    "SELECT D.CAMPO FROM TAVRO_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D, TAVRO.ALL_TAB_COLUMNS C\n"
    " WHERE D.CAMPO = UPPER(:CAMPO)\n"
    "   AND C.OWNER = 'TAVRO_VEN'\n"
    "   AND C.TABLE_NAME = 'V_DADOS_LAYOUT_ARQUIVO_EXP_REC'\n"
    "   AND C.COLUMN_NAME = D.CAMPO");

// The outer join keeps the customer's row when it has no layout; ATIVO and EXPEDICAO then come
// back null, which EnviarArquivosExpedicao reads as nothing to check. NVL makes an unset e-mail
// preference count as 0, so no file is sent.
const QString kPreferenciasExpedicao = QStringLiteral(
    "SELECT NVL(CL.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, 0) ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, CL.ID_LAYOUT_ARQUIVO_EXP_REC,\n"
    "       L.ATIVO, L.EXPEDICAO\n"
    "  FROM TAVRO_VEN.ENTIDADE E, TAVRO_FIN.CLIENTE CL, TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC L\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE_DEST\n"
    "   AND CL.ID_ENTIDADE = E.ID_ENTIDADE\n"
    "   AND L.ID_LAYOUT_ARQUIVO_EXP_REC (+) = CL.ID_LAYOUT_ARQUIVO_EXP_REC");

// The order matters beyond looks: ConsultaDadosExpedicao emits the columns in this order, and the
// writers fetch each column's format by its position, counted over the layout's fields by their
// own ORDEM. If the two orders differed, the values would be formatted with another field's mask.
const QString kLayoutArquivoCampos = QStringLiteral(
    "SELECT V.CAMPO, V.DESCRICAO, V.FORMATO FROM TAVRO_VEN.V_ARQUIVO_EXPEDICAO V\n"
    " WHERE V.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
    " ORDER BY V.ORDEM");

using edocpassos::Consulta;

// A column that is absent and one that is null both give empty text, so callers test only
// isEmpty().
QString TextoArquivoExpedicao(const TDataSet& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsString() : QString();
}

// Drops everything but digits, keeping their order and leading zeros: "000.012/3" gives "0000123".
QString Digitos(const QString& texto) {
  QString r;
  for (QChar c : texto)
    if (c.isDigit()) r += c;
  return r;
}

// The written file leaves the temporary folder on every way out.
struct Temporario {
  // Empty means there is nothing to remove, which holds until GerarArquivoExpedicao has settled
  // the file's name.
  QString arquivo;
  ~Temporario() {
    if (!arquivo.isEmpty()) QFile::remove(arquivo);
  }
};

}  // namespace

// Looks up each field in the catalogue and writes one select item for it, so a second field "peso"
// described as "Peso" becomes ` ,TMP.PESO AS "Peso"`. The alias is more than a label: it comes
// back as the field name, which the writers test for prefixes such as "Texto Fixo" and use as the
// CSV heading and JSON key. `campos` needs at least one row, or the SELECT would have no columns;
// EnviarArquivosExpedicao skips such layouts.
QString ConsultaDadosExpedicao(TDataSet& campos, TRegras regras) {
  const bool componentes = regras == TRegras::Componentes;
  const std::unique_ptr<TQuery> catalogo = Consulta(kCampoCatalogo);
  // A column name cannot be a bound parameter and goes into the SQL text itself, so it must be a
  // plain identifier: "PESO_BRUTO" passes, "PESO BRUTO" does not.
  static const QRegularExpression kIdentificador(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
  QStringList sql{QStringLiteral("SELECT")};
  int posicao = 0;
  for (campos.First(); !campos.Eof(); campos.Next()) {
    ++posicao;
    const QString campo = TextoArquivoExpedicao(campos, "CAMPO").trimmed();
    QString descricao = TextoArquivoExpedicao(campos, "DESCRICAO");
    // Set before the checks below, so that an exception from any of them finds the label of the
    // field at fault, such as "3 - Peso", for the red line.
    campoLayoutAtual() = QString::number(posicao) + QStringLiteral(" - ") + descricao;
    catalogo->Close();
    catalogo->ParamByName(QStringLiteral("CAMPO")).SetAsString(campo);
    catalogo->Open();
    // The name used is the one the catalogue returned, not the layout's own text. A field that was
    // not found gives an empty name, which the pattern below refuses.
    const QString coluna = catalogo->IsEmpty() ? QString() : TextoArquivoExpedicao(*catalogo, "CAMPO");
    if (campo.isEmpty() || !kIdentificador.match(coluna).hasMatch())
      throw Exception(QStringLiteral("O campo ") + campo + QStringLiteral(" não existe nos dados da Expedição."));
    if (descricao.isEmpty())
      throw Exception(QStringLiteral("O campo ") + campo + QStringLiteral(" não tem descrição."));
    // The description ends up inside the quoted alias and later in the CSV's heading line, where a
    // line break would split the heading in two.
    for (QChar ch : descricao)
      if (ch.unicode() < 0x20)
        throw Exception(QStringLiteral("A descrição do campo ") + campo + QStringLiteral(" tem caracteres de controle."));
    if (componentes) descricao.replace(u'"', QStringLiteral("\"\""));
    else if (descricao.contains(u'"'))
      throw Exception(QStringLiteral("A descrição do campo ") + campo + QStringLiteral(" não pode conter aspas."));
    sql << (posicao == 1 ? QStringLiteral("  TMP.") : QStringLiteral(" ,TMP.")) + coluna + QStringLiteral(" AS \"") +
               descricao + u'"';
  }
  // All fields passed, so a later failure of the query itself must not be blamed on the last one.
  campoLayoutAtual().clear();
  if (componentes)
    sql << QStringLiteral(" FROM ( SELECT V.* ") << QStringLiteral("          FROM TAVRO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V ")
        << QStringLiteral("         WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ") << QStringLiteral("        ) TMP ");
  else
    sql << QStringLiteral(" FROM ( SELECT V.*") << QStringLiteral("FROM TAVRO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V")
        << QStringLiteral("WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL") << QStringLiteral(") TMP");
  return sql.join(u'\n');
}

void GerarArquivoExpedicao(const TEnvioArquivo& envio, TDataSet& campos, const QString& numero_documento,
                           double codigo_empresa, double id_layout, double id_nota_fiscal, double id_entidade_dest) {
  // `produzido` is optional; with a null pointer the outcome is simply not reported.
  auto marcar = [&](int v) {
    if (envio.produzido) *envio.produzido = v;
  };
  const std::unique_ptr<TQuery> emails = Consulta(kEmails);
  emails->ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade_dest);
  emails->Open();
  // The label outlives each call, so one left by an earlier note that failed is dropped here.
  campoLayoutAtual().clear();
  // Declared outside the try so that it is destroyed when the function returns, after the handlers
  // have run. The file is gone by then, so `notificar` must be done with it before it returns.
  Temporario temporario;
  try {
    const std::unique_ptr<TQuery> dados = Consulta(ConsultaDadosExpedicao(campos, envio.regras));
    dados->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
    dados->Open();
    if (dados->IsEmpty()) {
      envio.log(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por "
                               "Leitora para envio do Arquivo por E-mail!"),
                clRed);
      marcar(0);
      return;
    }
    marcar(1);
    const QString formato = obterFormatoLayout(id_layout);
    // The size test is needed as well as contains(), which would also accept an empty text or a
    // run of letters such as "PF".
    if (formato.size() != 1 || !QStringLiteral("TPFJEI").contains(formato)) return;
    const QString extensao = formato == QLatin1String("J")   ? QStringLiteral(".json")
                             : formato == QLatin1String("E") ? QStringLiteral(".csv")
                                                             : QStringLiteral(".txt");
    // Only the number's digits: no document can lead the file out of the temporary folder.
    const QString arquivo = envio.pasta + QStringLiteral("EXPEDICAO_NF") + Digitos(numero_documento) + extensao;
    if (QFile::exists(arquivo)) QFile::remove(arquivo);
    // Set before writing starts, so a file left half written by an exception is removed too.
    temporario.arquivo = arquivo;
    if (formato == QLatin1String("J")) gerarArquivoJson(*dados, id_layout, arquivo, envio.regras);
    else if (formato == QLatin1String("E")) gerarArquivoSemicolon(*dados, id_layout, arquivo);
    else gerarArquivoLayout(*dados, formato, id_layout, arquivo, envio.regras);
    campoLayoutAtual().clear();
    // The conversion to an integer keeps the key in plain digits; QString::number on the double
    // 1234567 would give "1.23457e+06".
    const QString chave = QString::number(qint64(id_nota_fiscal));
    for (emails->First(); !emails->Eof(); emails->Next())
      envio.notificar(arquivo, TextoArquivoExpedicao(*emails, "EMAIL"), codigo_empresa, numero_documento, chave);
    // Without an address the loop above did nothing, so the file just built goes nowhere; the
    // outcome is set back to 0 and the log says why.
    if (emails->IsEmpty()) {
      envio.log(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento "
                               "do documento ") + numero_documento + QStringLiteral("!"),
                clRed);
      marcar(0);
    }
  } catch (const EAbort&) {
    // This handler stands before the general one, so an abort passes on to the caller without a
    // red line.
    throw;
  } catch (const std::exception& e) {
    // The label still names the column in progress when the exception was raised, whether in
    // ConsultaDadosExpedicao or in one of the writers, and the exception's own text follows it.
    // The exception stops here, so the caller can go on with the next note.
    envio.log(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                             "configurado possui o campo ") + campoLayoutAtual() +
                  QStringLiteral(" com problema de formato.") +
                  QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") + edocnotif::MensagemErro(e),
              clRed);
    marcar(0);
  }
}

// Walks the notes and hands each one that qualifies to `gerar`. The reset of `produzido` happens
// inside the loop: after the loop it speaks for the last note alone, and an empty selection leaves
// the caller's value as it was, so the caller must initialise it.
void EnviarArquivosExpedicao(TQuery& selecao, const TLog& log, int& produzido,
                             const std::function<void(TDataSet& campos, TQuery& nota, double id_layout)>& gerar,
                             const std::function<bool()>& autoTexto) {
  bool configurado = false;
  const std::unique_ptr<TQuery> preferencias = Consulta(kPreferenciasExpedicao);
  const std::unique_ptr<TQuery> campos = Consulta(kLayoutArquivoCampos);
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    produzido = 0;
    preferencias->Close();
    preferencias->ParamByName(QStringLiteral("ID_ENTIDADE_DEST"))
        .SetValue(selecao.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->Value());
    preferencias->Open();
    if (preferencias->IsEmpty()) continue;
    const QString layout = TextoArquivoExpedicao(*preferencias, "ID_LAYOUT_ARQUIVO_EXP_REC");
    // An empty ATIVO covers a layout id that matched no row in the outer join, so both checks are
    // skipped. Otherwise only an exact "0" refuses the layout.
    if (!layout.isEmpty() && !TextoArquivoExpedicao(*preferencias, "ATIVO").isEmpty()) {
      const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout ") + layout +
                             QStringLiteral(" parametrizado nas Preferências do Cliente ") + TextoArquivoExpedicao(selecao, "ID_ENTIDADE_DEST");
      if (TextoArquivoExpedicao(*preferencias, "ATIVO") == QLatin1String("0")) {
        log(inicio + QStringLiteral(" não está Ativo."), clRed);
        continue;
      }
      if (TextoArquivoExpedicao(*preferencias, "EXPEDICAO") == QLatin1String("0")) {
        log(inicio + QStringLiteral(" não é do tipo Expedição."), clRed);
        continue;
      }
    }
    // Tested after the layout checks, so a layout that is inactive or of another type is logged
    // even for a customer who does not ask for the file.
    if (TextoArquivoExpedicao(*preferencias, "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL") != QLatin1String("1")) continue;
    // The two opening lines are logged once per selection, and only when some customer wants the
    // file.
    if (!configurado) {
      log(QStringLiteral("Configurando Layout Da Expedição para envio de email..."), clBlack);
      log(QStringLiteral("Carregando parâmetros..."), clBlack);
      configurado = true;
    }
    campos->Close();
    // A customer without a layout binds a null here, which equals no row; `campos` is then empty
    // and the note is skipped before the empty layout id could be turned into 0.
    campos->ParamByName(QStringLiteral("ID_LAYOUT"))
        .SetValue(preferencias->FieldByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"))->Value());
    campos->Open();
    if (campos->IsEmpty()) continue;
    gerar(*campos, selecao, layout.toDouble());
  }
  // `autoTexto` is called only when the last note left `produzido` at 1.
  if (produzido == 1 && autoTexto()) log(QStringLiteral("Envio de email com o Layout da Expedição finalizado."), clBlack);
}

}  // namespace edocexpedicao
