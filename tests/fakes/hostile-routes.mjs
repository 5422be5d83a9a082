// A megabyte of hostile text per scanned language, for the route recognisers:
// each recogniser's opening repeated, the same opening followed by long runs
// of what its loops accept, and all of them mixed.
export const MB = 1 << 20;

// The readers of routers and mounts have theirs too: a router's declaration,
// a mount with its prefix, a group or block that opens and never closes.
const openings = {
  py: [
    "@app.get('/",
    '@app.route("/',
    "@api_view(['GET'])",
    "@x.",
    "@api_view([",
    "x.include_router(y.z, prefix=",
    "r = APIRouter(prefix=f'{",
    "from .",
    "from a import (",
  ],
  rs: [
    '#[get("/',
    '.route("/a"',
    ".route('",
    "#[post(",
    '.service(web::scope("/a")',
    '.mount("/a", routes![',
    '.route("/a", get(h).post(',
    'Router::new().nest("/a", Router::new().route("/b", get(h))',
    "let a = a.nest(A, b.clone()).merge(",
    "fn a() -> Router { ",
  ],
  go: [
    ".GET(`/",
    "router.POST('/",
    'mux.PUT("/',
    "http.HandleFunc(`/",
    "r.",
    'func(r chi.Router) { r.Route("/a", ',
    'f(v.Group("/a", ',
    "func f(",
  ],
  java: ['@GetMapping("/', "@RequestMapping(method=GET ", "@RequestMapping(value='/"],
  kt: ['@PostMapping("/', "@RequestMapping(\n", "@RequestMapping( method = POST "],
  php: ["Route::get('/", '$router->post("/', "Route::", "Route::prefix('a')->group(function () { "],
  rb: ["get '/", 'post "', "get ", " namespace :a do\n", "namespace :a "],
  ts: [
    ".get('/",
    "router.post(`/",
    ".options(",
    "router.",
    "app.use(`${A}/x`, require('./",
    "import {",
    "fastify.register(async (f) => { f.get('/a', h); ",
    "a.register(fp(function (b) { ",
    "(a) => ",
    "export default async function (f, ",
  ],
};
const runs = ["a", " ", "\n", "/", " \n", "a/"];

/** `unit` repeated to `size` characters. */
export const fill = (unit, size = MB) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

export const hostileExtensions = Object.keys(openings);

/** The hostile texts for one extension, each a megabyte. */
export function hostileTexts(ext) {
  const starts = openings[ext];
  return [
    ...starts.map((s) => fill(s)),
    ...starts.flatMap((s) => runs.map((r) => s + fill(r, MB - s.length))),
    fill(starts.join(" ") + "\n"),
  ];
}
