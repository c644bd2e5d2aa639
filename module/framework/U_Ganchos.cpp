/*
 * Keeps a list of named checks that are run afresh on each query; the names whose check fails are
 * returned in a list or joined into one exception.
 */
#include "module/framework/U_Ganchos.h"

#include <utility>
#include <vector>

namespace ganchos {

namespace {

struct Gancho {
  QString nome;
  std::function<bool()> instalado;
};

// Built on first use: registries in other units declare theirs from their own initialisers.
std::vector<Gancho>& Requeridos() {
  static std::vector<Gancho> g;
  return g;
}

}  // namespace

bool Requerer(const QString& nome, std::function<bool()> instalado) {
  Requeridos().push_back({nome, std::move(instalado)});
  return true;
}

QStringList Ausentes() {
  QStringList r;
  // An empty check counts as missing, and a hook set after its declaration still passes, since
  // nothing is cached.
  for (const Gancho& g : Requeridos())
    if (!g.instalado || !g.instalado()) r << g.nome;
  return r;
}

void Verificar() {
  const QStringList faltam = Ausentes();
  if (!faltam.isEmpty())
    throw EGanchoAusente(("Ganchos não instalados na inicialização: " + faltam.join(QStringLiteral(", "))).toStdString());
}

QString Ausente(const QString& nome) { return QStringLiteral("Gancho não instalado: ") + nome; }

void Falta(const QString& nome) { throw EGanchoAusente(Ausente(nome).toStdString()); }

}  // namespace ganchos
