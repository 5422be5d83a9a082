import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { OnboardingScreen } from "./OnboardingScreen";

const titles = ["Visual API Builder", "Conecta & Ejecuta", "Inspecciona & Depura"];

function setup() {
  const onDone = vi.fn();
  const view = render(<OnboardingScreen onDone={onDone} />);
  return { onDone, ...view };
}

/** A key press on the window; answers whether the page cancelled its default. */
function press(key: string): boolean {
  return !fireEvent.keyDown(window, { key });
}

const heading = () => screen.getByRole("heading", { level: 1 });

/** Lets the two animation frames of a slide change run. */
const frames = () => new Promise((resolve) => setTimeout(resolve, 60));

async function showSlide(n: number) {
  fireEvent.click(screen.getByRole("button", { name: `Go to slide ${n}` }));
  expect(await screen.findByRole("heading", { name: titles[n - 1] })).toBeInTheDocument();
}

describe("OnboardingScreen", () => {
  it("opens on slide 01 where going back is hidden and does nothing", async () => {
    const { onDone } = setup();
    expect(screen.getByText("01")).toBeInTheDocument();
    expect(heading()).toHaveTextContent("Visual API Builder");

    const back = screen.getByText("← Anterior");
    expect(back).toHaveClass("invisible");
    expect(back).toBeDisabled();

    expect(press("ArrowLeft")).toBe(true);
    await frames();
    expect(heading()).toHaveTextContent("Visual API Builder");
    expect(onDone).not.toHaveBeenCalled();
  });

  it("walks forward with ArrowRight and the space bar, back with ArrowLeft", async () => {
    const { onDone } = setup();

    expect(press("ArrowRight")).toBe(true);
    expect(await screen.findByRole("heading", { name: titles[1] })).toBeInTheDocument();
    expect(screen.getByText("02")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "← Anterior" })).toBeEnabled();

    expect(press(" ")).toBe(true);
    expect(await screen.findByRole("heading", { name: titles[2] })).toBeInTheDocument();

    expect(press("ArrowLeft")).toBe(true);
    expect(await screen.findByRole("heading", { name: titles[1] })).toBeInTheDocument();
    expect(onDone).not.toHaveBeenCalled();
  });

  it("leaves other keys alone", async () => {
    setup();
    for (const key of ["Enter", "ArrowDown", "Escape", "a"]) expect(press(key)).toBe(false);
    await frames();
    expect(heading()).toHaveTextContent("Visual API Builder");
  });

  it("on the last slide offers Comenzar and no Saltar; its button and keys finish", async () => {
    const { onDone } = setup();
    await showSlide(3);

    expect(screen.getByText("03")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Saltar" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Siguiente →" })).not.toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Comenzar" }));
    expect(onDone).toHaveBeenCalledTimes(1);
    press("ArrowRight");
    expect(onDone).toHaveBeenCalledTimes(2);
    press(" ");
    expect(onDone).toHaveBeenCalledTimes(3);
  });

  it.each([1, 2])("Saltar on slide %i finishes at once", async (n) => {
    const { onDone } = setup();
    if (n > 1) await showSlide(n);
    await userEvent.click(screen.getByRole("button", { name: "Saltar" }));
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("has one dot per slide; a dot goes to its slide, also the shown one", async () => {
    setup();
    const dots = screen.getAllByRole("button", { name: /^Go to slide \d$/ });
    expect(dots.map((d) => d.getAttribute("aria-label"))).toEqual([
      "Go to slide 1",
      "Go to slide 2",
      "Go to slide 3",
    ]);
    await showSlide(3);
    await showSlide(3);
    await showSlide(1);
  });

  it("shows each slide's media from the page's root", async () => {
    const { container } = setup();
    const sources = () =>
      [...container.querySelectorAll("img, video")].map((el) => el.getAttribute("src"));

    expect(sources()).toEqual(["/slide1.png"]);
    expect(screen.getByRole("img", { name: "Visual API Builder" })).toBeInTheDocument();

    await showSlide(2);
    expect(sources()).toEqual(["/video-slide2.mp4"]);
    const video = container.querySelector("video")!;
    expect([video.autoplay, video.loop, video.muted, video.playsInline]).toEqual([
      true,
      true,
      true,
      true,
    ]);

    await showSlide(3);
    expect(sources()).toEqual(["/video-slide3.mp4", "/slide3.png", "/slide3(2).png"]);
    expect(screen.getAllByRole("img", { name: "Inspecciona & Depura" })).toHaveLength(2);
  });
});
