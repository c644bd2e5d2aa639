/*
 * Checks Brazilian identifiers by their rules and sorts a PIX key into its kind. ValidarCPF and
 * ValidarCNPJ share one check-digit helper and differ in length and weights; DetectarTipoChave
 * calls both between its pattern tests. Neither strips punctuation, so a formatted number fails
 * unless it went through SomenteDigitos first.
 */
#include "platform/pix/PixValidacao.h"

#include <QRegularExpression>
#include <QStringList>

namespace pix {

QString SomenteDigitos(const QString& s) {
  QString r;
  // Compares with ASCII digits, so digits of other scripts are dropped too.
  for (const QChar c : s)
    if (c >= u'0' && c <= u'9') r.append(c);
  return r;
}

namespace {

bool soDigitos(const QString& s, int tamanho) {
  return s.size() == tamanho && SomenteDigitos(s).size() == tamanho;
}

// Needs a non-empty text because of front(); the callers check the length first.
bool repetido(const QString& s) { return s.count(s.front()) == s.size(); }

// Modulo 11 digit with the weights given from the left.
int digito(const QString& s, int n, const int* pesos) {
  int soma = 0;
  for (int i = 0; i < n; ++i) soma += (s[i].unicode() - u'0') * pesos[i];
  // A sum of 162 leaves 8 and gives 3. Remainders 0 and 1 would give 11 and 10, which are not
  // single digits, so both become 0.
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool ValidarCPF(const QString& cpf) {
  if (!soDigitos(cpf, 11) || repetido(cpf)) return false;
  static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  // The second digit is computed over ten digits, the first check digit included.
  return digito(cpf, 9, p1) == cpf[9].unicode() - u'0' && digito(cpf, 10, p2) == cpf[10].unicode() - u'0';
}

bool ValidarCNPJ(const QString& cnpj) {
  if (!soDigitos(cnpj, 14) || repetido(cnpj)) return false;
  static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return digito(cnpj, 12, p1) == cnpj[12].unicode() - u'0' && digito(cnpj, 13, p2) == cnpj[13].unicode() - u'0';
}

QString ValidarUF(const QString& uf) {
  static const QStringList ufs = QStringLiteral(
      "AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO").split(u',');
  if (ufs.contains(uf.trimmed().toUpper())) return {};
  return QStringLiteral("UF inválida: %1").arg(uf);
}

TACBrPIXTipoChave DetectarTipoChave(const QString& chave) {
  const QString c = chave.trimmed();
  if (c.isEmpty()) return tchNenhuma;
  static const QRegularExpression email(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
  static const QRegularExpression fone(QStringLiteral("^\\+55[0-9]{10,11}$"));
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  // A longer address matches none of the later tests and ends as tchNenhuma.
  if (c.size() <= 77 && email.match(c).hasMatch()) return tchEmail;
  if (ValidarCPF(c)) return tchCPF;
  if (ValidarCNPJ(c)) return tchCNPJ;
  if (fone.match(c).hasMatch()) return tchCelular;
  if (uuid.match(c).hasMatch()) return tchAleatoria;
  return tchNenhuma;
}

}  // namespace pix
