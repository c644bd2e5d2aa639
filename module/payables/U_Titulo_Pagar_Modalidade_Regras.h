#pragma once
// The rules of a payment-modality row that need no screen: rounding to the cent, the favoured
// party's CNPJ/CPF, the bank pages and which one a paying bank shows, and the checks a row
// passes before it is stored.
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// Value taken to `digitos` decimals, an exact half going to the even neighbour.
double ArredondaValor(int digitos, double valor);
// Check digits only; dots, hyphens, slashes and blanks are ignored.
bool CnpjValido(const QString& texto);
bool CpfValido(const QString& texto);

struct TPaginaBanco {
  int banco;
  const char* nome;     // the page's control name
  const char* caption;
  int leiaute;          // 237 only: 0 any layout but "CNAB 240", 1 "CNAB 240"; -1 any
  std::vector<const char*> subpaginas;
};
const std::vector<TPaginaBanco>& PaginasBanco();
// Index of the page a paying bank shows with its PagFor layout; -1 without one.
int PaginaDoBanco(double banco, const QString& leiaute);

// The row's columns by upper-case name; an empty text stands for null.
using TLinhaModalidade = QMap<QString, QString>;

struct TContextoModalidade {
  bool validarCnpjCpf = false;
  bool inserindo = true;
  double valorTotal = 0, valorBaixada = 0, valorGravado = 0;  // Q_Total_Modalidade and the stored VALOR
  double tituloValor = 0, tituloLiquido = 0, tituloAberto = 0, tituloAtualizado = 0;
  QString leiautePagfor;
};

struct TRecusaModalidade {
  QString mensagem;
  bool erro = false;  // error box, else warning
  QString foco;       // "VALOR" or "MODALIDADE" when the form should take focus there
};

// Runs the checks before a row is stored, in order; may normalise columns of `linha`.
std::optional<TRecusaModalidade> ChecaModalidade(TLinhaModalidade& linha, const TContextoModalidade& ctx);
