#include "platform/vendor/Tx2.h"

#include <QHash>

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace vendor::tx2 {

namespace {

// "INCLUIR"/"incluir" or "SALVAR"/"salvar" at the start of a line, and what follows it.
bool marcador(QStringView linha, bool& abre, QString& nome, bool& parte) {
  // Most lines are fields: their first letter rules the markers out.
  const char16_t primeira = linha.isEmpty() ? u'\0' : linha.front().unicode();
  if (primeira != u'I' && primeira != u'i' && primeira != u'S' && primeira != u's') return false;
  for (const char* p : {"INCLUIR", "incluir", "SALVAR", "salvar"}) {
    const QLatin1String pre(p);
    if (!linha.startsWith(pre)) continue;
    abre = pre.compare(QLatin1String("incluir"), Qt::CaseInsensitive) == 0;
    nome = linha.mid(pre.size()).toString();
    parte = nome.startsWith(QLatin1String("PARTE="), Qt::CaseInsensitive);
    if (parte) nome = nome.mid(6);
    nome = nome.trimmed();
    return true;
  }
  return false;
}

[[noreturn]] void erro(int linha, const QString& texto) {
  throw Exception(QStringLiteral("TX2 inválido na linha %1: %2").arg(linha).arg(texto));
}

}  // namespace

Texto Ler(const QString& texto) {
  Texto out;
  // Blocks are built on the side and moved into their parent when closed, so pointers
  // into growing vectors never dangle.
  std::vector<std::unique_ptr<Bloco>> abertos;
  // Lines are read in place: only a field's id and value become strings of their own.
  int n = 0;
  QHash<QStringView, QString> ids;  // each key views its own value
  for (QStringView linha : QStringView(texto).tokenize(u'\n')) {
    ++n;
    if (linha.endsWith(u'\r')) linha.chop(1);
    if (linha.trimmed().isEmpty()) continue;
    bool abre = false, parte = false;
    QString nome;
    if (marcador(linha, abre, nome, parte)) {
      if (abre) {
        auto b = std::make_unique<Bloco>();
        b->nome = nome;
        b->parte = parte;
        b->linha = n;
        abertos.push_back(std::move(b));
        continue;
      }
      if (abertos.empty()) erro(n, QStringLiteral("\"%1\" sem o bloco aberto correspondente.").arg(linha.trimmed()));
      std::unique_ptr<Bloco> b = std::move(abertos.back());
      abertos.pop_back();
      if (b->nome.compare(nome, Qt::CaseInsensitive) != 0 || b->parte != parte)
        erro(n, QStringLiteral("\"%1\" fecha o bloco aberto na linha %2 com outro nome.").arg(linha.trimmed()).arg(b->linha));
      if (abertos.empty()) {
        out.documentos.push_back(std::move(*b));
      } else {
        Bloco& pai = *abertos.back();
        pai.ordem.push_back({-1, int(pai.blocos.size())});
        pai.blocos.push_back(std::move(*b));
      }
      continue;
    }
    const int igual = linha.indexOf(u'=');
    if (igual <= 0) erro(n, QStringLiteral("\"%1\" não é campo nem marcador de bloco.").arg(linha.trimmed().left(60)));
    // The same ids come once per item: one string for each, shared by its fields.
    const QStringView idLido = linha.left(igual).trimmed();
    auto conhecido = ids.constFind(idLido);
    if (conhecido == ids.cend()) {
      const QString novo = idLido.toString();
      conhecido = ids.insert(QStringView(novo.constData(), novo.size()), novo);
    }
    Campo c{*conhecido, linha.mid(igual + 1).toString(), n};
    if (abertos.empty()) {
      if (!out.documentos.empty() && c.id.compare(QLatin1String("ignorarmodo"), Qt::CaseInsensitive) == 0) {
        out.diretivas.push_back(std::move(c));
        continue;
      }
      if (!out.documentos.empty())
        erro(n, QStringLiteral("campo %1 fora de um bloco INCLUIR/SALVAR.").arg(c.id));
      out.cabecalho.push_back(std::move(c));
      continue;
    }
    Bloco& b = *abertos.back();
    b.ordem.push_back({int(b.campos.size()), -1});
    b.campos.push_back(std::move(c));
  }
  if (!abertos.empty())
    erro(abertos.back()->linha, QStringLiteral("bloco \"INCLUIR%1%2\" não foi fechado.")
                                    .arg(abertos.back()->parte ? QStringLiteral("PARTE=") : QString(), abertos.back()->nome));
  return out;
}

}  // namespace vendor::tx2
