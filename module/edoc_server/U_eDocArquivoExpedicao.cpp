// The customer's shipping file of one NF-e in its layout, queued by e-mail to the customer's
// billing addresses. Installed as the manager's layout-file sender when the module loads.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <memory>
#include <vector>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocArquivoLayout.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Graphics.h"

using namespace edoclayout;

namespace {

const QString kEmails = QStringLiteral(
    "SELECT DISTINCT E.EMAIL\n"
    "  FROM TAVRO_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE\n"
    "   AND E.TIPO_MAIL = 'FA'\n"
    "   AND E.EMAIL IS NOT NULL\n"
    " ORDER BY E.EMAIL");

// The layout's field names a column of the expedition data.
const QString kColunaDados = QStringLiteral(
    "SELECT COUNT(*) FROM TAVRO.ALL_TAB_COLUMNS C\n"
    " WHERE C.OWNER = 'TAVRO_VEN'\n"
    "   AND C.TABLE_NAME = 'V_DADOS_LAYOUT_ARQUIVO_EXP_REC'\n"
    "   AND C.COLUMN_NAME = UPPER(:CAMPO)");

bool Numerica(const TField& f) {
  switch (f.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
      return true;
    default:
      return false;
  }
}

// A date text of the workstation's short format written with the format, else the text.
QString DataFormatada(const QString& texto, const QString& formato) {
  TDateTime d;
  return !texto.trimmed().isEmpty() && TryStrToDate(texto.trimmed(), d) ? FormatDateTime(formato, d) : texto;
}

QString ValorSemicolon(const TField& f, const QString& formato) {
  const QString nome = f.FieldName();
  if (Numerica(f)) {
    if (f.IsNull() && formato.startsWith(u'9')) return QStringLiteral(" ");
    return formatarNumeroMascara(formato, f.Value());
  }
  QString r;
  if (colunaTextoFixo(nome)) r = formato;
  else if (colunaData(nome)) r = f.AsString();
  else if (colunaHora(nome)) r = formatarDataMascara(f.AsString(), formato);
  else if (formato.startsWith(u'0') || formato.startsWith(u'9'))
    r = formatarNumeroMascara(formato, f.IsNull() ? Variant(0) : f.Value());
  else r = completarTextoLayout(formato, f.Value());
  return aplicarFormato(r, formato, !colunaTextoFixo(nome)).trimmed();
}

void Gravar(const QString& arquivo, const QString& texto) {
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Não foi possível criar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
  f.write(texto.toUtf8());
}


class TArquivoLayoutExpedicao : public IArquivoLayoutExpedicao {
public:
  void enviarArquivoLayoutExpedicao(TF_eDoc& f, TDataSet& campos, const QString& numero_documento, double codigo_empresa,
                                    const QString&, double id_layout, double id_nota_fiscal,
                                    double id_entidade_dest) override {
    TQuery emails;
    emails.SetDatabaseName(QStringLiteral("Data_Base"));
    emails.SQL().SetText(kEmails);
    emails.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade_dest);
    emails.Open();
    campoLayoutAtual().clear();
    std::unique_ptr<TQuery> dados;
    try {
      dados = Consulta(campos);
      dados->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
      dados->Open();
      if (dados->IsEmpty()) {
        f.exibirLog(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por "
                                   "Leitora para envio do Arquivo por E-mail!"),
                    clRed);
        f.FcontrolaExibicaoMSGExpedicao = 0;
        return;
      }
      f.FcontrolaExibicaoMSGExpedicao = 1;
      const QString formato = obterFormatoLayout(id_layout);
      const int tipo = QStringLiteral("TPFJEI").indexOf(formato.size() == 1 ? formato : QStringLiteral("-"));
      if (tipo < 0) return;
      const QString extensao = formato == QLatin1String("J")   ? QStringLiteral(".json")
                               : formato == QLatin1String("E") ? QStringLiteral(".csv")
                                                               : QStringLiteral(".txt");
      // The number cannot lead the file out of the temporary folder.
      const QString arquivo = TF_eDoc::GetNomeDiretorioTemp() + QStringLiteral("EXPEDICAO_NF") +
                              NomeArquivoValido(numero_documento) + extensao;
      if (QFile::exists(arquivo)) QFile::remove(arquivo);
      if (formato == QLatin1String("J")) Json(*dados, id_layout, arquivo);
      else if (formato == QLatin1String("E")) gerarArquivoSemicolon(*dados, id_layout, arquivo);
      else gerarArquivoLayout(*dados, formato, id_layout, arquivo);
      campoLayoutAtual().clear();
      for (emails.First(); !emails.Eof(); emails.Next())
        f.gerarNotificacaoArquivoExpedicao(arquivo, emails.FieldByName(QStringLiteral("EMAIL"))->AsString(), codigo_empresa,
                                           numero_documento, QString::number(qint64(id_nota_fiscal)));
      QFile::remove(arquivo);
      if (emails.IsEmpty()) {
        f.exibirLog(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento "
                                   "do documento ") + numero_documento + QStringLiteral("!"),
                    clRed);
        f.FcontrolaExibicaoMSGExpedicao = 0;
      }
    } catch (const std::exception& e) {
      dados.reset();
      f.exibirLog(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                                 "configurado possui o campo ") + campoLayoutAtual() +
                      QStringLiteral(" com problema de formato.") +
                      QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                      Mensagem(e),
                  clRed);
      f.FcontrolaExibicaoMSGExpedicao = 0;
    }
  }

private:
  static QString Mensagem(const std::exception& e) {
    if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return QString::fromUtf8(e.what());
  }

  // The data query, one column per layout field in the layout's order, named by the field's
  // description. A field that is not a column of the data, or whose description would leave
  // its quotes, is refused before anything is built.
  static std::unique_ptr<TQuery> Consulta(TDataSet& campos) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    TQuery coluna;
    coluna.SetDatabaseName(QStringLiteral("Data_Base"));
    coluna.SQL().SetText(kColunaDados);
    QStringList sql{QStringLiteral("SELECT")};
    int posicao = 0;
    for (campos.First(); !campos.Eof(); campos.Next()) {
      ++posicao;
      const QString campo = campos.FieldByName(QStringLiteral("CAMPO"))->AsString().trimmed();
      const QString descricao = campos.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
      campoLayoutAtual() = QString::number(posicao) + QStringLiteral(" - ") + descricao;
      coluna.Close();
      coluna.ParamByName(QStringLiteral("CAMPO")).SetAsString(campo);
      coluna.Open();
      if (campo.isEmpty() || coluna.Fields()[0]->AsInteger() == 0)
        throw Exception(QStringLiteral("O campo ") + campo + QStringLiteral(" não existe nos dados da Expedição."));
      if (descricao.contains(u'"') || descricao.isEmpty())
        throw Exception(QStringLiteral("A descrição do campo ") + campo + QStringLiteral(" não pode conter aspas."));
      sql << (posicao == 1 ? QStringLiteral("  TMP.") : QStringLiteral(" ,TMP.")) + campo + QStringLiteral(" AS \"") +
                 descricao + u'"';
    }
    campoLayoutAtual().clear();
    sql << QStringLiteral(" FROM ( SELECT V.*") << QStringLiteral("FROM TAVRO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V")
        << QStringLiteral("WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL") << QStringLiteral(") TMP");
    q->SQL().SetText(sql.join(u'\n'));
    return q;
  }

  // One JSON value as its text.
  static QString JsonTexto(const QJsonValue& v) {
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
  }

  static void Json(TDataSet& q, double id_layout, const QString& arquivo) {
    std::vector<QString> formatos;
    for (int i = 0; i < q.FieldCount(); ++i) formatos.push_back(formatoCampoLayout(id_layout, i + 1));
    // The pairs keep the columns' order, which a JSON object of Qt would sort.
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList pares;
      for (int i = 0; i < q.FieldCount(); ++i) {
        const TField& c = *q.Fields()[i];
        campoLayoutAtual() = QString::number(i + 1) + QStringLiteral(" - ") + c.FieldName();
        QJsonValue valor;
        if (Numerica(c)) valor = c.IsNull() ? QJsonValue() : QJsonValue(c.AsFloat());
        else
          valor = DataFormatada(colunaTextoFixo(c.FieldName()) ? formatos[size_t(i)] : c.AsString(), formatos[size_t(i)]);
        pares << JsonTexto(QJsonValue(c.FieldName())) + u':' + JsonTexto(valor);
      }
      linhas << u'{' + pares.join(u',') + u'}';
    }
    Gravar(arquivo, u'[' + linhas.join(u',') + QStringLiteral("]\r\n"));
  }

};

}  // namespace

namespace edoclayout {

void gerarArquivoSemicolon(TDataSet& q, double id_layout, const QString& arquivo) {
  std::vector<QString> formatos;
  QStringList nomes;
  for (int i = 0; i < q.FieldCount(); ++i) {
    formatos.push_back(formatoCampoLayout(id_layout, i + 1));
    nomes << q.Fields()[i]->FieldName();
  }
  QString texto = nomes.join(u';') + QStringLiteral("\r\n");
  for (q.First(); !q.Eof(); q.Next()) {
    QStringList valores;
    for (int i = 0; i < q.FieldCount(); ++i) {
      const TField& c = *q.Fields()[i];
      campoLayoutAtual() = QString::number(i + 1) + QStringLiteral(" - ") + c.FieldName();
      valores << ValorSemicolon(c, formatos[size_t(i)]);
    }
    texto += valores.join(u';') + QStringLiteral("\r\n");
  }
  Gravar(arquivo, texto);
}

}  // namespace edoclayout

namespace {

const bool kRegistrado = (RegistrarArquivoLayoutExpedicao([] { return std::make_unique<TArquivoLayoutExpedicao>(); }), true);

}  // namespace
