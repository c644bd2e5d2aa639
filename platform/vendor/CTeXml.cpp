/*
 * Turns TX2 text into CT-e XML by placing each field and block at the path a layout table gives
 * it, and inserting elements so that siblings follow the table's order. ConverterTx2 goes from the
 * parsed text to the header fields, then the group blocks, the fixed values, the QR code and the
 * final check; EscreverTx2 reuses the same writing steps under a node and layout its caller
 * chooses. Both rely on a lookup map that is built once per table and then shared read-only. Fixed
 * values must come after the blocks, because they are added to groups that already exist.
 */
#include "platform/vendor/CTeXml.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeXml.h"
#include "platform/vendor/Tx2.h"
#include "platform/vendor/Tx2Leiaute_p.h"

namespace vendor::cte {

namespace {

struct Escritor : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// The table read for writing: where each id and block goes and the order of every path.
struct Mapa {
  std::map<QString, int> ordem;          // path -> line (schema order)
  std::map<QString, QString> porId;      // upper-case TX2 id -> path
  std::map<QString, QString> porBloco;   // upper-case block name -> path of its element
  std::map<QString, std::vector<std::pair<QString, QString>>> constantes;  // group path -> (path, value)
  std::set<QString> blocos;              // paths of repeated groups

  // Sorts ids by their first character: "#InfNFe" is stored as block "INFNFE", "=90" becomes a
  // fixed value under the path's parent, and "cUF_5" becomes the field key "CUF_5". emplace keeps
  // the first entry, so a path or id listed twice stays with its earliest line.
  explicit Mapa(const Leiaute& l) {
    for (int i = 0; i < int(l.size()); ++i) {
      const Linha& x = l[i];
      ordem.emplace(x.caminho, i);
      for (const QString& id : x.ids) {
        if (id.startsWith(u'#')) {
          porBloco.emplace(id.mid(1).toUpper(), x.caminho);
          blocos.insert(x.caminho);
        } else if (id.startsWith(u'=')) {
          constantes[x.caminho.left(x.caminho.lastIndexOf(u'/'))].push_back({x.caminho, id.mid(1)});
        } else {
          porId.emplace(id.toUpper(), x.caminho);
        }
      }
    }
  }
  // The path of a field of a group: by its whole id, else by its name when one element of
  // that name lies in the group.
  QString caminhoDe(const QString& id, const QString& grupo) const {
    // A whole-id match settles the question: when its path lies outside the group the result is
    // empty, with no second try by name.
    auto it = porId.find(id.toUpper());
    if (it != porId.end()) return dentro(it->second, grupo) ? it->second : QString();
    // Drops the suffix after the last underscore, so "cUF_5" is searched as "cUF". An underscore
    // in first position is not treated as a separator.
    const QString nome = id.left(id.lastIndexOf(u'_') > 0 ? id.lastIndexOf(u'_') : id.size());
    QString achado;
    for (const auto& [c, i] : ordem) {
      if (!dentro(c, grupo)) continue;
      const QString ultimo = c.mid(c.lastIndexOf(u'/') + 1);
      if (ultimo.compare(nome, Qt::CaseInsensitive) != 0 && ultimo.compare(u'@' + nome, Qt::CaseInsensitive) != 0) continue;
      // A second match makes the name ambiguous, so the answer is empty and campo raises instead
      // of picking one.
      if (!achado.isEmpty()) return {};
      achado = c;
    }
    return achado;
  }
  // Inside the group and not inside a repeated group nested in it.
  bool dentro(const QString& c, const QString& grupo) const {
    // The added slash keeps a group from claiming a sibling whose name merely begins with the same
    // letters.
    if (!c.startsWith(grupo + u'/')) return false;
    // With groups "a/b" and "a/b/c", the path "a/b/c/x" belongs to "a/b/c" and is refused for
    // "a/b". The path "a/b/c" itself still counts as inside "a/b".
    for (const QString& b : blocos)
      if (b != grupo && b.startsWith(grupo + u'/') && c.startsWith(b + u'/')) return false;
    return true;
  }
};

// One map per layout table, made at its first use.
const Mapa& mapa(const Leiaute& l = LeiauteCTe()) {
  // The key is the table's address, so a table passed here must keep its address and contents for
  // the life of the process. Entries are never erased, which keeps the returned references valid.
  static std::map<const Leiaute*, std::unique_ptr<Mapa>> mapas;
  static std::mutex trava;
  // The lock covers lookup and construction; afterwards the map is reached through a const
  // reference and read without locking.
  std::lock_guard<std::mutex> g(trava);
  auto& m = mapas[&l];
  if (!m) m = std::make_unique<Mapa>(l);
  return *m;
}

// An unknown path gets a rank beyond any table line, so it sorts after all the known ones.
int ordemDe(const Mapa& m, const QString& caminho) {
  auto it = m.ordem.find(caminho);
  return it == m.ordem.end() ? 1 << 30 : it->second;
}

// A new child in schema order: after every sibling that comes before it or with it.
pugi::xml_node inserir(const Mapa& m, pugi::xml_node pai, const QString& caminhoPai, const QString& nome) {
  // The children stand in the layout's order: the new one goes after the last that comes
  // before it or with it, looked for from the end (repeated groups are appended there).
  const int minha = ordemDe(m, caminhoPai + u'/' + nome);
  for (pugi::xml_node f = pai.last_child(); f; f = f.previous_sibling()) {
    if (f.type() != pugi::node_element) continue;
    if (ordemDe(m, caminhoPai + u'/' + QString::fromUtf8(f.name())) <= minha)
      return pai.insert_child_after(nome.toUtf8().constData(), f);
  }
  // No sibling ranks before the new element, or there is none yet, so it goes to the front.
  return pai.prepend_child(nome.toUtf8().constData());
}

// The element at `caminho`, made from `base` (at `caminhoBase`) where missing.
pugi::xml_node garantir(const Mapa& m, pugi::xml_node base, const QString& caminhoBase, const QString& caminho) {
  // The path must begin with caminhoBase, whose length is cut off without a check here. When the
  // two are equal there are no parts left and base itself is returned.
  pugi::xml_node n = base;
  QString atual = caminhoBase;
  for (const QString& parte : caminho.mid(caminhoBase.size() + 1).split(u'/', Qt::SkipEmptyParts)) {
    pugi::xml_node f;
    // Searching from the end picks the latest occurrence of a repeated group, so content lands in
    // the one opened last.
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element && QString::fromUtf8(c.name()) == parte) {
        f = c;
        break;
      }
    if (!f) f = inserir(m, n, atual, parte);
    n = f;
    atual += u'/' + parte;
  }
  return n;
}

// Holds the state of one conversion. versao stays empty when EscreverTx2 is the caller, and
// bloco's message then falls back on versaoLeiaute.
struct Conversor {
  pugi::xml_document d;
  pugi::xml_node infCte;
  QString versao;
  const Mapa* m = &mapa();
  QString documento = QStringLiteral("CT-e"), versaoLeiaute = QStringLiteral("4.00");
  std::set<QString> ignorados;  // upper-case ids the text carries for the component itself

  [[noreturn]] void fora(const tx2::Campo& c, const QString& grupo) const {
    // The last arg call fills %3, %4 and %5 by number, not by their position in the sentence:
    // group, document, layout version.
    throw Exception(QStringLiteral("Campo %1 (linha %2) do TX2 do %4 sem lugar no grupo %3 do leiaute %5.")
                        .arg(c.id)
                        .arg(c.linha)
                        .arg(grupo.mid(grupo.lastIndexOf(u'/') + 1), documento, versaoLeiaute));
  }

  void campo(pugi::xml_node base, const QString& grupo, const tx2::Campo& c) {
    if (ignorados.count(c.id.toUpper())) return;
    const QString caminho = m->caminhoDe(c.id, grupo);
    if (caminho.isEmpty()) fora(c, grupo);
    const qsizetype barra = caminho.lastIndexOf(u'/');
    const QString ultimo = caminho.mid(barra + 1);
    if (ultimo.startsWith(u'@')) {
      pugi::xml_node dono = garantir(*m, base, grupo, caminho.left(barra));
      // Removing first makes a repeated attribute field replace the earlier value instead of
      // leaving two attributes of the same name.
      dono.remove_attribute(ultimo.mid(1).toUtf8().constData());
      dono.append_attribute(ultimo.mid(1).toUtf8().constData()).set_value(c.valor.toUtf8().constData());
      return;
    }
    pugi::xml_node pai = garantir(*m, base, grupo, caminho.left(barra));
    // An element is inserted even if one of that name exists, so a field given twice produces two
    // siblings; for a CT-e, the occurrence limits are checked later by ValidarCTe.
    pugi::xml_node e = inserir(*m, pai, caminho.left(barra), ultimo);
    e.text().set(c.valor.toUtf8().constData());
  }

  void bloco(pugi::xml_node base, const QString& caminhoBase, const tx2::Bloco& b) {
    // The block's path must lie below the current one, at whatever depth; garantir then creates
    // the levels between them.
    auto it = m->porBloco.find(b.nome.toUpper());
    if (it == m->porBloco.end() || !it->second.startsWith(caminhoBase + u'/'))
      throw Exception(QStringLiteral("Bloco %1 (linha %2) do TX2 do %4 sem lugar no leiaute %3.")
                          .arg(b.nome)
                          .arg(b.linha)
                          .arg(versao.isEmpty() ? versaoLeiaute : versao, documento));
    const QString& caminho = it->second;
    const qsizetype barra = caminho.lastIndexOf(u'/');
    pugi::xml_node pai = garantir(*m, base, caminhoBase, caminho.left(barra));
    // A fresh element per block is what turns repeated blocks into repeated groups, while their
    // parent is reused.
    pugi::xml_node e = inserir(*m, pai, caminho.left(barra), caminho.mid(barra + 1));
    // ordem replays the fields and nested blocks as they stood in the text: a campo index of zero
    // or more selects a field, otherwise the blocos index is used. Nested blocks recurse with this
    // element as their base.
    for (const auto& o : b.ordem) {
      if (o.campo >= 0) campo(e, caminho, b.campos[size_t(o.campo)]);
      else bloco(e, caminho, b.blocos[size_t(o.bloco)]);
    }
  }

  // Values the layout fixes, written in every occurrence of their group.
  void constantes(pugi::xml_node n, const QString& caminho) {
    auto it = m->constantes.find(caminho);
    if (it != m->constantes.end())
      for (const auto& [c, v] : it->second) {
        const QString nome = c.mid(c.lastIndexOf(u'/') + 1);
        // A value the text already supplied is kept; the fixed one fills in only where the element
        // is absent.
        if (!n.child(nome.toUtf8().constData())) inserir(*m, n, caminho, nome).text().set(v.toUtf8().constData());
      }
    // Descends into the elements that exist, so a fixed value never creates its group, and a group
    // occurring three times gets it three times.
    for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling())
      if (f.type() == pugi::node_element) constantes(f, caminho + u'/' + QString::fromUtf8(f.name()));
  }
};

// A missing element reads as an empty string, since pugixml's null nodes can be queried without a
// check.
QString texto(const pugi::xml_node& inf, const char* caminho) {
  return QString::fromUtf8(inf.first_element_by_path(caminho).text().get());
}

}  // namespace

int DigitoChave(const QString& chave43) { return nfe::DigitoChave(chave43); }

// Expects base to be the element at caminhoBase. From cabecalho only the fields are written;
// groups to be written come through blocos, in the order given. Nothing is validated here.
void EscreverTx2(pugi::xml_node base, const QString& caminhoBase, const Leiaute& leiaute, const tx2::Bloco& cabecalho,
                 const std::vector<const tx2::Bloco*>& blocos, const QStringList& ignorados, const QString& documento,
                 const QString& versao) {
  Conversor c;
  c.m = &mapa(leiaute);
  c.documento = documento;
  c.versaoLeiaute = versao;
  // Upper case matches the form campo uses for its lookup.
  for (const QString& i : ignorados) c.ignorados.insert(i.toUpper());
  for (const auto& o : cabecalho.ordem)
    if (o.campo >= 0) c.campo(base, caminhoBase, cabecalho.campos[size_t(o.campo)]);
  for (const tx2::Bloco* b : blocos) c.bloco(base, caminhoBase, *b);
  c.constantes(base, caminhoBase);
}

CTeConvertido ConverterTx2(const QString& tx2Texto, const QString& tpEmis, const QString& urlQrCode) {
  const tx2::Texto t = tx2::Ler(tx2Texto);
  const tx2::Bloco* cab = nullptr;
  // cab points into t.documentos, so t must outlive its use. With several matches it holds the
  // last one, but the count below refuses that text.
  for (const tx2::Bloco& b : t.documentos)
    if (b.nome.compare(QLatin1String("CTe"), Qt::CaseInsensitive) == 0) cab = &b;
  if (!cab) throw Exception(QStringLiteral("TX2 sem o bloco incluirCTe/salvarCTe: nada foi convertido."));
  int quantos = 0;
  for (const tx2::Bloco& b : t.documentos) quantos += b.nome.compare(QLatin1String("CTe"), Qt::CaseInsensitive) == 0;
  if (quantos > 1) throw Exception(QStringLiteral("O envio síncrono aceita um CT-e por texto: nada foi convertido."));
  Conversor c;
  // Read before anything is written, so that the version check can stop the conversion early and
  // bloco can name the version.
  for (const tx2::Campo& f : cab->campos)
    if (f.id.compare(QLatin1String("versao_2"), Qt::CaseInsensitive) == 0) c.versao = f.valor.trimmed();
  // The authority takes layout 4.00 only.
  if (c.versao != u"4.00")
    throw Exception(QStringLiteral("CT-e na versão %1 do leiaute: a SEFAZ aceita somente a versão 4.00. Nada foi enviado.")
                        .arg(c.versao.isEmpty() ? QStringLiteral("(sem versão)") : c.versao));
  pugi::xml_node raiz = c.d.append_child("CTe");
  raiz.append_attribute("xmlns").set_value(kNamespace);
  c.infCte = raiz.append_child("infCte");
  const QString inf = QStringLiteral("CTe/infCte");
  for (const auto& o : cab->ordem)
    if (o.campo >= 0) c.campo(c.infCte, inf, cab->campos[size_t(o.campo)]);
  // Blocks are written in text order, which matters because a nested group attaches to the latest
  // occurrence of its parent. The address comparison leaves out the header, already written above.
  for (const tx2::Bloco& b : t.documentos)
    if (&b != cab) c.bloco(c.infCte, inf, b);
  c.constantes(c.infCte, inf);

  // The key travels in Id and is the database's: never re-keyed here. A CT-e whose emission
  // type or key digit is not the one of the component's mode would carry a key the authority
  // never sees for it, so it stops before anything leaves.
  const QString chave = QString::fromUtf8(c.infCte.attribute("Id").value()).mid(3);
  // Three characters of prefix were dropped from Id, so an Id of 47 characters leaves the expected
  // 44.
  if (chave.size() != 44)
    throw Exception(QStringLiteral("CT-e sem chave de acesso de 44 dígitos (Id \"%1\").")
                        .arg(QString::fromUtf8(c.infCte.attribute("Id").value())));
  // tpEmis is compared, never written into the XML. It must agree both with the field and with the
  // key's character at index 34; an empty tpEmis skips the test.
  if (!tpEmis.isEmpty() && (texto(c.infCte, "ide/tpEmis") != tpEmis || chave.mid(34, 1) != tpEmis.left(1)))
    throw Exception(QStringLiteral("CT-e %1 com tipo de emissão %2 (chave %3) diferente do modo de transmissão (tipo %4): "
                                   "nada foi enviado.")
                        .arg(texto(c.infCte, "ide/nCT"), texto(c.infCte, "ide/tpEmis"), chave, tpEmis));
  if (urlQrCode.trimmed().isEmpty())
    throw Exception(QStringLiteral("Endereço do QR Code do CT-e não configurado (CTeQRCode em [Servidores]). Nada foi enviado."));
  // Added beside infCte after the constants pass. The configured address must come without a
  // query, since "?chCTe=" is appended to it, giving an ending such as "&tpAmb=2".
  raiz.append_child("infCTeSupl").append_child("qrCodCTe").text().set(
      (urlQrCode.trimmed() + QStringLiteral("?chCTe=") + chave + QStringLiteral("&tpAmb=") + texto(c.infCte, "ide/tpAmb"))
          .toUtf8()
          .constData());
  Escritor w;
  // Raw format adds no indentation or line breaks, and the bytes checked next are the very bytes
  // returned.
  raiz.print(w, "", pugi::format_raw);
  ValidarCTe(w.out);
  return {chave, w.out};
}

void ValidarCTe(const QByteArray& xml) {
  const QStringList falhas = VerificarLeiaute(xml, LeiauteCTe());
  pugi::xml_document d;
  QString chave;
  // Parsed separately from the layout check so that the error can name the key even when the
  // layout has faults.
  if (d.load_buffer(xml.constData(), size_t(xml.size())))
    chave = QString::fromUtf8(d.document_element().first_element_by_path("infCte").attribute("Id").value()).mid(3);
  QStringList erros = falhas;
  // The key is compared with the fields only once the layout has no faults, which avoids piling
  // mismatches on top of missing elements.
  if (erros.isEmpty() && !chave.isEmpty()) {
    const pugi::xml_node inf = d.document_element().child("infCte");
    if (DigitoChave(chave.left(43)) != chave.mid(43, 1).toInt()) erros << QStringLiteral("cDV: dígito verificador não confere");
    const QString dh = texto(inf, "ide/dhEmi");
    // The slices cover the 44 characters without gaps: 2+4+14+2+3+9+1+8+1. An emission date of
    // "2026-01-13" yields "2601", serie "1" becomes "001" and nCT "123" becomes "000000123". A
    // CPF, used when there is no CNPJ, is padded with zeros to 14.
    const struct {
      const char* campo;
      int pos, tam;
      QString valor;
    } partes[] = {{"cUF", 0, 2, texto(inf, "ide/cUF")},
                  {"dhEmi", 2, 4, dh.mid(2, 2) + dh.mid(5, 2)},
                  {"CNPJ", 6, 14, texto(inf, "emit/CNPJ").isEmpty() ? texto(inf, "emit/CPF").rightJustified(14, u'0')
                                                                    : texto(inf, "emit/CNPJ")},
                  {"mod", 20, 2, texto(inf, "ide/mod")},
                  {"serie", 22, 3, texto(inf, "ide/serie").rightJustified(3, u'0')},
                  {"nCT", 25, 9, texto(inf, "ide/nCT").rightJustified(9, u'0')},
                  {"tpEmis", 34, 1, texto(inf, "ide/tpEmis")},
                  {"cCT", 35, 8, texto(inf, "ide/cCT")},
                  {"cDV", 43, 1, texto(inf, "ide/cDV")}};
    for (const auto& p : partes)
      if (chave.mid(p.pos, p.tam) != p.valor)
        erros << QStringLiteral("%1: não confere com a chave de acesso").arg(QLatin1String(p.campo));
  }
  if (erros.isEmpty()) return;
  // The faults found are joined into a single message, so one attempt shows them together.
  throw Exception(QStringLiteral("CT-e %1 fora do leiaute 4.00: %2. Nada foi enviado.")
                      .arg(chave.isEmpty() ? QStringLiteral("(sem chave)") : chave, erros.join(QStringLiteral("; "))));
}

}  // namespace vendor::cte
