import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";

interface Slide {
  number: string;
  title: string;
  description: string;
  media: ReactNode;
}

const piece = "h-full w-full rounded-2xl";

const slides: Slide[] = [
  {
    number: "01",
    title: "Visual API Builder",
    description:
      "Construye peticiones HTTP arrastrando nodos visuales. Conecta URL, método, cabeceras y cuerpo en un canvas interactivo.",
    media: <img src="/slide1.png" alt="Visual API Builder" className={`${piece} object-contain`} />,
  },
  {
    number: "02",
    title: "Conecta & Ejecuta",
    description:
      "Encadena múltiples solicitudes, pasa datos entre nodos y ejecuta tu flujo completo de API con un solo clic.",
    media: (
      <video
        src="/video-slide2.mp4"
        autoPlay
        loop
        muted
        playsInline
        className={`${piece} object-contain`}
      />
    ),
  },
  {
    number: "03",
    title: "Inspecciona & Depura",
    description:
      "Visualiza respuestas con resaltado de sintaxis. Revisa cabeceras, códigos de estado y tiempos de respuesta.",
    media: (
      <div className="grid h-full w-full grid-cols-5 grid-rows-3 gap-2">
        <video
          src="/video-slide3.mp4"
          autoPlay
          loop
          muted
          playsInline
          className={`${piece} col-span-3 row-span-3 min-h-0 object-cover`}
        />
        <img
          src="/slide3.png"
          alt="Inspecciona & Depura"
          className={`${piece} col-span-2 row-span-2 min-h-0 object-cover`}
        />
        <img
          src="/slide3(2).png"
          alt="Inspecciona & Depura"
          className={`${piece} col-span-2 row-span-1 min-h-0 object-cover`}
        />
      </div>
    ),
  },
];

export interface OnboardingScreenProps {
  onDone: () => void;
}

export function OnboardingScreen({ onDone }: OnboardingScreenProps) {
  const [index, setIndex] = useState(0);
  const [fading, setFading] = useState(false);
  const frames = useRef<number[]>([]);
  const last = index === slides.length - 1;
  const slide = slides[index];

  useEffect(() => {
    const pending = frames.current;
    return () => pending.forEach((id) => cancelAnimationFrame(id));
  }, []);

  // Fade out, switch on the next frame, fade the new text in on the one after.
  const goTo = useCallback((i: number) => {
    setFading(true);
    frames.current.push(
      requestAnimationFrame(() => {
        setIndex(i);
        frames.current.push(requestAnimationFrame(() => setFading(false)));
      }),
    );
  }, []);

  const next = useCallback(() => {
    if (last) onDone();
    else goTo(index + 1);
  }, [last, onDone, goTo, index]);

  const back = useCallback(() => {
    if (index > 0) goTo(index - 1);
  }, [goTo, index]);

  // The window listener stays registered for the screen's whole life and
  // reads the latest handlers, so a key pressed right after a slide change
  // (before effects have run again) acts on the slide now shown.
  const keys = useRef({ next, back });
  keys.current = { next, back };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "ArrowRight" || event.key === " ") {
        event.preventDefault();
        keys.current.next();
      } else if (event.key === "ArrowLeft") {
        event.preventDefault();
        keys.current.back();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="flex min-h-screen flex-col bg-white font-sans text-zinc-900">
      <div className="flex flex-1 items-center justify-center px-6 py-6 md:px-12 lg:px-24">
        <div className="flex w-full flex-col items-center justify-center gap-8 lg:flex-row lg:gap-16">
          {/* Stacked (below the large breakpoint), the media box also gives way to
              the window's height, so that the whole slide fits without scrolling. */}
          <div
            key={`media-${index}`}
            className="aspect-[4/3] w-full max-w-[min(28rem,calc((100dvh_-_23rem)*4/3))] lg:max-w-lg"
          >
            {slide.media}
          </div>
          <div
            key={`text-${index}`}
            className={`w-full max-w-lg text-center transition-all delay-75 duration-500 ease-out ${
              fading ? "scale-95 opacity-0" : "scale-100 opacity-100"
            }`}
          >
            <p className="font-mono text-sm font-semibold tracking-widest text-emerald-600">
              {slide.number}
            </p>
            <h1 className="mt-3 text-3xl font-bold tracking-tight text-zinc-900 md:text-4xl lg:text-5xl">
              {slide.title}
            </h1>
            <p className="mt-4 text-base leading-relaxed text-zinc-500 md:text-lg">
              {slide.description}
            </p>
          </div>
        </div>
      </div>

      <div className="border-t border-zinc-100 px-6 py-5">
        <div className="mx-auto grid max-w-lg grid-cols-[1fr_auto_1fr] items-center gap-4">
          <button
            type="button"
            onClick={back}
            disabled={index === 0}
            aria-hidden={index === 0}
            tabIndex={index === 0 ? -1 : undefined}
            className={`justify-self-start text-sm font-medium text-zinc-500 transition-colors hover:text-zinc-900 ${
              index === 0 ? "invisible" : ""
            }`}
          >
            ← Anterior
          </button>

          <div className="flex items-center gap-2">
            {slides.map((s, i) => (
              <button
                key={s.number}
                type="button"
                aria-label={`Go to slide ${i + 1}`}
                aria-current={i === index ? "step" : undefined}
                onClick={() => goTo(i)}
                className={`h-2 rounded-full transition-all duration-500 ${
                  i === index ? "w-8 bg-emerald-500" : "w-2 bg-zinc-300 hover:bg-zinc-400"
                }`}
              />
            ))}
          </div>

          <div className="flex items-center gap-4 justify-self-end">
            {!last && (
              <button
                type="button"
                onClick={onDone}
                className="text-sm font-medium text-zinc-500 transition-colors hover:text-zinc-900"
              >
                Saltar
              </button>
            )}
            <button
              type="button"
              onClick={next}
              className="rounded-lg bg-zinc-900 px-5 py-2.5 text-sm font-medium text-white shadow-tinted transition-colors hover:bg-zinc-800"
            >
              {last ? "Comenzar" : "Siguiente →"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
