// Cases of the argument order check. A line marked "reported: TEXT" must be
// reported with TEXT in its message, and no other line may be reported.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

struct Point {
  Point(double x, double y);
  double x, y;
};
struct Pair {
  double x, y;
};
double Two(double a, double b);
void Take(std::size_t a, std::size_t b);
void TakeRef(const std::vector<int>& v, std::size_t n);
void TakeCopy(std::vector<int> v, std::size_t n);
std::size_t Fill(std::vector<int>& v);  // body elsewhere: changes v
std::size_t Set(int* p);
std::size_t Get(const int* p);
template <typename... A>
std::size_t Forward(A&&... a);

int counter = 0;
int Tick() { return ++counter; }

struct Generator {
  std::mt19937 rng;
  double scale = 1.0;
  double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
  double Twice() { return Two(Uniform(), Uniform()); }  // reported: arguments 1 and 2 of `Two` both change `rng`
  double Scaled() { return Uniform() * scale; }
  double Raw() { return Two(Uniform(), rng()); }  // reported: both change `rng`
};

// A cache in mutable fields changes nothing one can see.
struct Line {
  double Side(double p) const {
    if (norm_ < 0.0) norm_ = 1.0;
    return p * norm_;
  }
  mutable double norm_ = -1.0;
};

struct Holder {
  std::unique_ptr<Generator> generator;
  double Bump() { return generator->Uniform(); }
};
void Use(Generator& g, double d);

struct Vec {
  Vec operator+(const Vec& o) const;
  bool operator<(const Vec& o) const;
};
Vec Draw(std::mt19937& rng);

void Cases(std::vector<int>& v, std::mt19937& rng, std::mt19937& other, bool flag) {
  std::uniform_real_distribution<double> u(0.0, 1.0), w(0.0, 1.0);
  Point a(u(rng), u(rng));  // reported: arguments 1 and 2 of `Point` both change `rng`, `u`
  Point b{u(rng), u(rng)};
  Pair c{u(rng), u(rng)};
  std::vector<Point> points;
  points.emplace_back(1e-6 * u(rng), 1e-6 * u(rng));  // reported: arguments 1 and 2 of `emplace_back`
  const double d = u(rng) - u(rng);                    // reported: operands 1 and 2 of `-` both change
  const bool e = u(rng) < u(rng);                      // reported: operands 1 and 2 of `<`
  const double f = Two(u(rng), w(other));
  const std::size_t n = std::min(Fill(v), v.size());  // reported: argument 1 of `min` changes `v` and argument 2 reads it
  Take(Fill(v), Fill(v));                              // reported: both change `v`
  Take(v.front(), v.size());
  Take(v[0], v.back());
  std::sort(v.begin(), v.end());
  TakeRef(v, Fill(v));
  TakeCopy(v, Fill(v));               // reported: argument 2 of `TakeCopy` changes `v` and argument 1 reads it
  TakeCopy(std::move(v), v.size());   // reported: argument 1 of `TakeCopy` changes `v` and argument 2 reads it
  Take(Forward(v), v.size());
  int i = 0;
  i = Two(i, i);
  v.resize(Fill(v));
  const int y = v[Fill(v)];
  v[0] = static_cast<int>(Fill(v));
  std::ostringstream out;
  out << u(rng) << u(rng);
  const bool g = u(rng) > 0.5 && u(rng) > 0.5;
  const double h = flag ? u(rng) : u(rng);
  Take(sizeof(u(rng)), static_cast<std::size_t>(u(rng)));
  const Vec sum = Draw(rng) + Draw(rng);  // reported: operands 1 and 2 of `+` both change `rng`
  const bool less = Draw(rng) < Draw(other);
  Take(Tick(), Tick());  // reported: both change `counter`

  const auto integer = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Take(integer(0, 4), integer(0, 4));  // reported: arguments 1 and 2 of `Take` both change `rng`
  int k = 0;
  const auto next = [&k] { return ++k; };
  Take(next(), k);  // reported: argument 1 of `Take` changes `k` and argument 2 reads it
  const auto copy = [k] { return k + 1; };
  Take(copy(), k);
  const auto draw = [&] { return Two(u(rng), u(rng)); };  // reported: both change `rng`, `u`
  const auto late = [&] { return u(rng); };
  Take(late(), 0);

  Generator gen;
  Two(gen.Uniform(), gen.scale);
  Two(gen.Uniform(), gen.Uniform());  // reported: arguments 1 and 2 of `Two` both change `gen.rng`
  Generator* raw = &gen;
  Two(raw->Uniform(), static_cast<double>(raw != nullptr));
  const auto owned = std::make_unique<Generator>();
  Two(owned->Uniform(), owned->Uniform());  // reported: both change `*owned`
  Line line;
  Two(line.Side(1.0), line.Side(2.0));
  Holder holder;
  Use(*holder.generator, holder.Bump());
  Two(holder.generator->scale, holder.Bump());  // reported: argument 2 of `Two` changes `*holder.generator`

  int array[2] = {0, 0};
  Take(Set(array), static_cast<std::size_t>(array[0]));  // reported: argument 1 of `Take` changes `array`
  Take(Get(array), static_cast<std::size_t>(array[0]));
  Take(Set(&i), Get(&i));  // reported: argument 1 of `Take` changes `i` and argument 2 reads it
}
