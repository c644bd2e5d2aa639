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

struct TSubpaginaBanco {
  const char* nome;
  const char* caption;
};
struct TPaginaBanco {
  int banco;
  const char* nome;     // the page's control name
  const char* caption;
  int leiaute;          // 237 only: 0 any layout but "CNAB 240", 1 "CNAB 240"; -1 any
  const char* lista;    // the modality list
  bool listaDoBanco;    // the list comes from the database
  const char* controle; // the sub-page control
  std::vector<TSubpaginaBanco> subpaginas;
  const char* favorecido;  // panel of the favoured party's name
  const char* documento;   // panel of its CNPJ/CPF and person type (may be the same panel)
  // What the favoured-party defaults test for emptying a new row's name and document:
  // 'P' the two panels, 'T' the page's tab, 'N' nothing.
  char emptiedBy;
  // The control whose hiding empties the name, when it is not the name's own panel.
  const char* controleNome = nullptr;
};
const std::vector<TPaginaBanco>& PaginasBanco();
// Index of the page a paying bank shows with its PagFor layout; -1 without one.
int PaginaDoBanco(double banco, const QString& leiaute);

// A fixed modality list: captions in the list's order with their codes.
struct TEntradaLista {
  const char* caption;
  const char* codigo;
};
// The entries of the list control `lista` ("DBComboBox1", "dbFormaLancamentoReal", ...); empty
// for a list the database fills.
const std::vector<TEntradaLista>& ListaFixa(const QString& lista);
// A code belongs to a group when the group's text ("01, 03, 10") holds it; an empty code to none.
bool NoGrupo(const QString& grupo, const QString& codigo);

// The exit check of a PIX key for its key type ("02" e-mail, "03" CPF/CNPJ): the refusal's
// text, or nothing when the key passes (it is then to be stored upper-cased).
std::optional<QString> ChecaChavePix(const QString& tipo, const QString& chave);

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
